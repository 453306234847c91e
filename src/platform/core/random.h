#pragma once

#include <cstdint>
#include <random>

namespace platform {

// The engine's shared random generator, seeded once at start; main thread only.
class Random {
public:
    // Uniform integer with min <= n < maxExclusive; min when the range is empty.
    static int Range(int min, int maxExclusive) {
        if (maxExclusive <= min) {
            return min;
        }
        std::uniform_int_distribution<int> dist(min, maxExclusive - 1);
        return dist(Engine());
    }

    // Restarts the sequence (tests, reproducible runs).
    static void InitState(uint32_t seed) { Engine().seed(seed); }

private:
    static std::mt19937& Engine() {
        static std::mt19937 engine{std::random_device{}()};
        return engine;
    }
};

}  // namespace platform

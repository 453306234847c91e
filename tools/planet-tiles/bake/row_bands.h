#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace planet {

namespace row_bands {
inline thread_local bool serial = false;
}

// While one lives, ForEachRowBand runs on its thread alone: for work that is spread over the cores already
// (a bake's workers), where more threads per job would only wait for each other and for the cores.
class SerialRowBands {
public:
    SerialRowBands() : before(row_bands::serial) { row_bands::serial = true; }
    ~SerialRowBands() { row_bands::serial = before; }
    SerialRowBands(const SerialRowBands&) = delete;
    SerialRowBands& operator=(const SerialRowBands&) = delete;

private:
    bool before;
};

// Runs `work(from, to)` over bands of the rows [0, rows) on the machine's cores, the calling thread taking
// the first band, and returns when every band is done. Bands are disjoint; a work function that writes only
// its own rows needs no locking. Small jobs (fewer than `minRows` rows per thread) use fewer threads.
template <typename Work>
void ForEachRowBand(int rows, Work&& work, int minRows = 64) {
    if (rows <= 0) {
        return;
    }
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int bands = row_bands::serial ? 1 : std::clamp(rows / std::max(minRows, 1), 1, cores);
    if (bands == 1) {
        work(0, rows);
        return;
    }
    auto edge = [rows, bands](int band) {
        return static_cast<int>(static_cast<long long>(rows) * band / bands);
    };
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<size_t>(bands - 1));
    for (int band = 1; band < bands; ++band) {
        helpers.emplace_back([&work, from = edge(band), to = edge(band + 1)] { work(from, to); });
    }
    work(0, edge(1));
}

}  // namespace planet

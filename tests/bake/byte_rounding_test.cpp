#include "planet-tiles/bake/byte_rounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

uint8_t LibraryRounding(float x) {
    return static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 255L));
}

// Halfway cases round away from zero, and the floats just below a half stay down (x + 0.5 truncated would
// round 0.49999997 up); past the ends the byte saturates.
TEST(ByteRounding, RoundsAsTheLibraryDoesAtEveryHalfAndEnd) {
    const float below = std::nextafter(0.5f, 0.0f);
    const struct {
        float x;
        uint8_t expected;
    } cases[] = {{0.0f, 0},
                 {-0.0f, 0},
                 {-0.5f, 0},
                 {-300.0f, 0},
                 {below, 0},
                 {0.5f, 1},
                 {1.5f, 2},
                 {2.5f, 3},
                 {std::nextafter(127.5f, 0.0f), 127},
                 {127.5f, 128},
                 {std::nextafter(254.5f, 0.0f), 254},
                 {254.5f, 255},
                 {255.0f, 255},
                 {255.49f, 255},
                 {1e9f, 255},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(planet::RoundToByte(c.x), c.expected) << c.x;
    }
}

// Every float from a quarter to past the top, where each byte's halfway point lies.
TEST(ByteRounding, MatchesTheLibraryOverEveryFloatOfTheByteRange) {
    for (float x = 0.25f; x <= 258.0f; x = std::nextafter(x, 300.0f)) {
        ASSERT_EQ(planet::RoundToByte(x), LibraryRounding(x)) << x;
    }
}

}  // namespace

#pragma once

#include <cstdint>

namespace planet {

// clamp(lround(x), 0, 255) without the library call (the bake rounds every texel of every layer): the same
// byte for every x below 3.6e16, where lround still fits its result; NaN is 0. Below 2^23 a float less its
// truncation is exact, so the fraction decides the rounding as lround's halfway-away-from-zero does.
inline uint8_t RoundToByte(float x) {
    if (!(x > 0.0f)) {
        return 0;
    }
    if (x >= 254.5f) {
        return 255;
    }
    const auto whole = static_cast<int>(x);
    return static_cast<uint8_t>(x - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
}

}  // namespace planet

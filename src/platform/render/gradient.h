#pragma once

#include "platform/render/color.h"

#include <vector>

namespace platform {

struct GradientColorKey {
    platform::Color Color;  // alpha ignored
    float Time = 0.0f;      // 0..1
};

struct GradientAlphaKey {
    float Alpha = 1.0f;
    float Time = 0.0f;  // 0..1
};

// A colour ramp over 0..1 from colour keys and alpha keys, blended linearly between neighbouring keys and
// held constant before the first and after the last key.
class Gradient {
public:
    // White and opaque everywhere.
    Gradient();
    Gradient(const std::vector<GradientColorKey>& colorKeys, const std::vector<GradientAlphaKey>& alphaKeys);

    // Keys are kept sorted by time (stable for equal times); no colour keys read as white, no alpha keys
    // as 1.
    void SetKeys(const std::vector<GradientColorKey>& colorKeys,
                 const std::vector<GradientAlphaKey>& alphaKeys);
    const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys; }

    // t is clamped to 0..1.
    platform::Color Evaluate(float t) const;

private:
    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;
};

}  // namespace platform

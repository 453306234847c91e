/*
 * Evaluates a colour ramp whose colour and alpha keys are two independent lists, each with its own
 * times. SetKeys sorts both, which the binary search in UpperKey relies on. Evaluate finds the
 * neighbouring keys in each list, interpolates between them and joins the two results.
 */
#include "platform/render/gradient.h"

#include <algorithm>

namespace platform {

namespace {

// Index of the first key with time > t, over keys sorted by time.
template <typename Key>
size_t UpperKey(const std::vector<Key>& keys, float t) {
    return static_cast<size_t>(
        std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.Time; }) -
        keys.begin());
}

template <typename Key>
float Fraction(const Key& lo, const Key& hi, float t) {
    // For sorted neighbours around t, this maps t to its share of the gap: keys at 0.2 and 0.6
    // with t = 0.3 give 0.25.
    const float span = hi.Time - lo.Time;
    return span > 0.0f ? (t - lo.Time) / span : 1.0f;
}

}  // namespace

Gradient::Gradient() {
    SetKeys({{Color::White(), 0.0f}, {Color::White(), 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
}

Gradient::Gradient(const std::vector<GradientColorKey>& newColorKeys,
                   const std::vector<GradientAlphaKey>& newAlphaKeys) {
    SetKeys(newColorKeys, newAlphaKeys);
}

void Gradient::SetKeys(const std::vector<GradientColorKey>& newColorKeys,
                       const std::vector<GradientAlphaKey>& newAlphaKeys) {
    colorKeys.assign(newColorKeys.begin(), newColorKeys.end());
    alphaKeys.assign(newAlphaKeys.begin(), newAlphaKeys.end());
    // A stable sort keeps keys of equal time in the order given, which decides the colour at a
    // hard step. With red then blue both at 0.5, t = 0.5 yields blue, while values just below
    // approach red.
    std::stable_sort(colorKeys.begin(), colorKeys.end(),
                     [](const GradientColorKey& x, const GradientColorKey& y) { return x.Time < y.Time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(),
                     [](const GradientAlphaKey& x, const GradientAlphaKey& y) { return x.Time < y.Time; });
}

Color Gradient::Evaluate(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);

    // Without colour keys the result stays white, and without alpha keys it stays opaque.
    Color result = Color::White();
    if (!colorKeys.empty()) {
        const size_t hi = UpperKey(colorKeys, t);
        // Before the first key, its colour holds; from the last key onwards, the last one does.
        if (hi == 0) {
            result = colorKeys.front().Color;
        } else if (hi == colorKeys.size()) {
            result = colorKeys.back().Color;
        } else {
            const auto& lo = colorKeys[hi - 1];
            const auto& up = colorKeys[hi];
            result = Color::Lerp(lo.Color, up.Color, Fraction(lo, up, t));
        }
    }

    float alpha = 1.0f;
    if (!alphaKeys.empty()) {
        const size_t hi = UpperKey(alphaKeys, t);
        if (hi == 0) {
            alpha = alphaKeys.front().Alpha;
        } else if (hi == alphaKeys.size()) {
            alpha = alphaKeys.back().Alpha;
        } else {
            const auto& lo = alphaKeys[hi - 1];
            const auto& up = alphaKeys[hi];
            alpha = lo.Alpha + (up.Alpha - lo.Alpha) * Fraction(lo, up, t);
        }
    }
    // Replaces any alpha carried by the colour keys, so only the alpha keys decide it.
    result.a = alpha;
    return result;
}

}  // namespace platform

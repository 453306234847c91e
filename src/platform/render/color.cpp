/*
 * Converts between float and byte colours and interpolates floats; ToByte does the clamping and
 * rounding for each Color32 component.
 */
#include "platform/render/color.h"

#include <algorithm>
#include <cmath>

namespace platform {

uint8_t ToByte(float component) {
    // NaN reads as 0 rather than reaching the conversion, which would be undefined.
    if (!(component > 0.0f)) {
        return 0;
    }
    // Caps before the cast, since larger results would not fit a byte.
    if (component >= 1.0f) {
        return 255;
    }
    // Rounds to nearest: 0.5 * 255 = 127.5 gives 128, and a byte turned into n/255 comes back as
    // n.
    return static_cast<uint8_t>(std::lround(component * 255.0f));
}

Color::Color(const Color32& c)
    : r(static_cast<float>(c.r) / 255.0f),
      g(static_cast<float>(c.g) / 255.0f),
      b(static_cast<float>(c.b) / 255.0f),
      a(static_cast<float>(c.a) / 255.0f) {}

Color Color::Lerp(const Color& from, const Color& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

}  // namespace platform

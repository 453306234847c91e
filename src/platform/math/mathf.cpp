/*
 * Stateless scalar helpers for clamping, interpolating, stepping and wrapping; Clamp01 bounds both
 * the parameter of Lerp and the result of InverseLerp.
 */
#include "platform/math/mathf.h"

#include <cmath>

namespace platform {

float Clamp(float value, float min, float max) {
    if (value < min) {
        return min;
    }
    if (value > max) {
        return max;
    }
    return value;
}

float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

float InverseLerp(float a, float b, float value) {
    // Equal ends would divide by zero below.
    if (a == b) {
        return 0.0f;
    }
    return Clamp01((value - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
    // Returning target itself prevents overshoot: 9 towards 10 by 3 gives 10, not 12.
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}

float Repeat(float t, float length) {
    // floor rounds towards minus infinity, so negative t wraps upwards: -30 with length 360 gives
    // -30 + 360 = 330.
    float r = t - std::floor(t / length) * length;
    // Rounding can land a tiny negative t exactly on length.
    if (r >= length || r < 0.0f) {
        return 0.0f;
    }
    return r;
}

}  // namespace platform

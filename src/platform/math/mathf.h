#pragma once

namespace platform {

inline constexpr float kPi = 3.14159265358979f;
// The conversion factors of the angle conventions: 180/pi and its inverse, as 32-bit floats.
inline constexpr float kRad2Deg = 57.29578f;
inline constexpr float kDeg2Rad = kPi / 180.0f;

// Scalar helpers of the frame code. Interpolations clamp t to [0, 1] unless named Unclamped.
float Clamp(float value, float min, float max);
float Clamp01(float value);
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);
// Steps current towards target by at most maxDelta, never passing it.
float MoveTowards(float current, float target, float maxDelta);
// Wraps t into [0, length); length must be positive.
float Repeat(float t, float length);

}  // namespace platform

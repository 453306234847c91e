#pragma once

#include <glm/vec3.hpp>

namespace platform {

// The named directions of the left-handed world: x right, y up, z forward.
inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 kBack{0.0f, 0.0f, -1.0f};
inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kDown{0.0f, -1.0f, 0.0f};
inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr glm::vec3 kLeft{-1.0f, 0.0f, 0.0f};

// Unsigned angle in degrees between two vectors, in [0, 180]; 0 when either is zero.
float Angle(const glm::vec3& a, const glm::vec3& b);
// Normalised copy, or zero for a vector too short to normalise.
glm::vec3 SafeNormalize(const glm::vec3& v);

}  // namespace platform

#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace platform {

// Translation * rotation * scale, for column vectors: scale first, translation last.
glm::mat4 TRS(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);
// m applied to a point (w = 1) and to a direction (w = 0); the bottom row is ignored.
glm::vec3 MultiplyPoint(const glm::mat4& m, const glm::vec3& point);
glm::vec3 MultiplyVector(const glm::mat4& m, const glm::vec3& vector);

}  // namespace platform

/*
 * Keeps a plane as normal and offset, so a signed distance costs one dot product.
 */
#include "platform/math/plane.h"

#include "platform/math/vector.h"

#include <glm/geometric.hpp>

namespace platform {

Plane::Plane(const glm::vec3& normal, float distance) : Normal(SafeNormalize(normal)), Distance(distance) {}

// Normal is declared before Distance, so it is already normalised when the dot product reads it.
Plane::Plane(const glm::vec3& normal, const glm::vec3& point)
    : Normal(SafeNormalize(normal)), Distance(-glm::dot(Normal, point)) {}

float Plane::GetDistanceToPoint(const glm::vec3& point) const {
    return glm::dot(Normal, point) + Distance;
}

bool Plane::GetSide(const glm::vec3& point) const {
    return GetDistanceToPoint(point) > 0.0f;
}

}  // namespace platform

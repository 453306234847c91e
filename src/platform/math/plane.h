#pragma once

#include <glm/vec3.hpp>

namespace platform {

// The plane of points p with Normal . p + Distance = 0; the signed distance is positive on the normal's side.
struct Plane {
    glm::vec3 Normal{0.0f};
    float Distance = 0.0f;

    Plane() = default;
    // The normal is normalised (a zero normal stays zero).
    Plane(const glm::vec3& normal, float distance);
    // The plane through point with that normal.
    Plane(const glm::vec3& normal, const glm::vec3& point);

    float GetDistanceToPoint(const glm::vec3& point) const;
    // True when point lies on the normal's side.
    bool GetSide(const glm::vec3& point) const;
};

}  // namespace platform

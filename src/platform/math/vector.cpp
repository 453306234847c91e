#include "platform/math/vector.h"

#include "platform/math/mathf.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace platform {

float Angle(const glm::vec3& a, const glm::vec3& b) {
    // atan2 of |a x b| and a.b stays accurate near 0 and 180 degrees, where acos of the dot does not.
    float cross = glm::length(glm::cross(a, b));
    float dot = glm::dot(a, b);
    if (cross == 0.0f && dot == 0.0f) {
        return 0.0f;
    }
    return std::atan2(cross, dot) * kRad2Deg;
}

glm::vec3 SafeNormalize(const glm::vec3& v) {
    float length = glm::length(v);
    if (!(length > 1e-20f)) {
        return glm::vec3(0.0f);
    }
    return v / length;
}

}  // namespace platform

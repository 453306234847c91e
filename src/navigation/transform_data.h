#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace platform {
class Transform;
}

namespace planet {

// A transform's values copied out by value.
struct TransformData {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localPosition{0.0f};
    glm::vec3 localScale{1.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    platform::Transform* parent = nullptr;
};

}  // namespace planet

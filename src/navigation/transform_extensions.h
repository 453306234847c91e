#pragma once

#include "navigation/transform_data.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace platform {
class Transform;
}

namespace planet {

class TransformExtensions {
public:
    static TransformData Clone(const platform::Transform& transform);
    static glm::vec3 GetPosition(const platform::Transform& transform);
    // While the XR runtime runs, the head rotation; otherwise the world rotation.
    static glm::quat GetRotation(const platform::Transform& transform);
    // Elevation of the view in degrees: -90 looking at the planet centre, 0 along the horizon.
    static float GetForwardEulerAngle(const platform::Transform& transform);
    // The normalised centre-eye rotation, or identity when the device gives none.
    static glm::quat HeadRotation();
};

}  // namespace planet

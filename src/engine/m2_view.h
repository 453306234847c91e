#pragma once

#include "platform/math/plane.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>

namespace platform {
class Camera;
class Transform;
}  // namespace platform

namespace planet {

// What the sector passes need of the camera in one frame: screen size, field of view, the model-to-camera
// matrix (camera space with +z forward) and the four side planes of the view.
class M2View {
public:
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    // Tangent of half the vertical field of view.
    float tan = 0.0f;
    glm::mat4 localToCameraMatrix{1.0f};
    float nearClipPlane = 0.0f;
    float farClipPlane = 0.0f;
    // Left, right, bottom, top planes through the eye in camera space, normals pointing into the view. Only
    // the normals are ever set; the distances stay 0.
    std::array<platform::Plane, 4> frustumPlanes{};
    // The scene's main light as the surface shader sees it: model normals to world ones, and the world
    // direction towards the light; no light leaves every sector lit in part.
    glm::mat3 normalToWorld{1.0f};
    bool hasLight = false;
    glm::vec3 towardsLight{0.0f};

    // Fills every field from the camera, the eye rotation of the XR runtime (used only while VR mode shows
    // the planet after the start-up animation), the model's transform and the scene's main light.
    void UpdateView(const platform::Camera& camera, const glm::quat& eyeRot,
                    const platform::Transform& model);
};

}  // namespace planet

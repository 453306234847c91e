#pragma once

#include "platform/core/behaviour.h"
#include "platform/render/color.h"
#include "platform/render/registered.h"
#include "platform/render/stereo_layout.h"

#include <glm/gtc/quaternion.hpp>

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// A view into the scene. The camera looks along its object's +z (world space is left-handed). Its matrices
// follow OpenGL: camera space looks down -z and clip depth runs -1..1.
class Camera : public Behaviour, public Registered<Camera> {
public:
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";

    Camera();
    Camera(const Camera&) = default;

    // The first active and enabled camera, in creation order, whose object is tagged "MainCamera"; or null.
    static Camera* Main();
    // Every live camera in creation order, enabled or not.
    using Registered<Camera>::All;
    // Clears `out`, then fills it with the cameras a frame draws, in the order it draws them: active and
    // enabled, by increasing Depth, cameras of equal depth in creation order. Allocates nothing once `out`
    // has grown to the cameras' number.
    static void CollectDrawn(std::vector<Camera*>& out);

    // Vertical, degrees.
    float FieldOfView() const { return fieldOfView; }
    void SetFieldOfView(float degrees);
    float NearClipPlane() const { return nearClip; }
    void SetNearClipPlane(float distance);
    float FarClipPlane() const { return farClip; }
    void SetFarClipPlane(float distance);
    // Width over height: the one set, else `viewportAspect`, that of the viewport the camera is drawn into.
    // The caller knows the viewport; the camera keeps no screen of its own.
    float Aspect(float viewportAspect) const;
    void SetAspect(float aspect);
    // Follows the viewport again.
    void ResetAspect();

    // Cameras render in increasing depth.
    float Depth() const { return depth; }
    void SetDepth(float depth);
    CameraClearFlags ClearFlags() const { return clearFlags; }
    void SetClearFlags(CameraClearFlags flags);
    const Color& BackgroundColor() const { return backgroundColor; }
    void SetBackgroundColor(const Color& color);
    // Bit n set: objects on layer n are drawn.
    uint32_t CullingMask() const { return cullingMask; }
    void SetCullingMask(uint32_t mask);

    // World to camera space: the inverse of the camera's world position and rotation (scale ignored) with z
    // negated, so that a point ahead of the camera has negative z. Negating its third row gives +z forward.
    glm::mat4 WorldToCameraMatrix() const;
    // Replaces the matrix computed from the transform (a head pose, one eye of a stereo pair).
    void SetWorldToCameraMatrix(const glm::mat4& matrix);
    void ResetWorldToCameraMatrix();
    // Perspective from the field of view, Aspect(viewportAspect) and the clip planes.
    glm::mat4 ProjectionMatrix(float viewportAspect) const;

    // What an XR display shows through this camera in the current frame: the head's orientation in the world
    // and the union of the eyes' views. Set before the frame's behaviours run while the camera follows the
    // head; empty otherwise.
    struct HeadView {
        glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
        StereoUnion Eyes;
    };
    const std::optional<HeadView>& XrHeadView() const { return headView; }
    void SetXrHeadView(const std::optional<HeadView>& view) { headView = view; }

    // Grows on every change of the settings above (the transform has its own).
    uint64_t Version() const { return version; }

private:
    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float aspect = 0.0f;  // 0: follow the viewport
    float depth = 0.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor = Color::Black();
    uint32_t cullingMask = 0xFFFFFFFFu;
    std::optional<glm::mat4> worldToCamera;
    std::optional<HeadView> headView;
    uint64_t version = 1;
};

}  // namespace platform

#include "platform/render/camera.h"

#include "platform/core/scene_object.h"
#include "platform/math/matrix.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace platform {

namespace {

int targetWidth = 1280;
int targetHeight = 720;

template <typename T>
bool Assign(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

}  // namespace

Camera::Camera() = default;

Camera* Camera::Main() {
    for (Camera* camera : All()) {
        // An unattached copy is never active and enabled, so Owner() is only read for attached cameras.
        if (camera->IsActiveAndEnabled() && camera->Owner().CompareTag(MAIN_CAMERA_TAG)) {
            return camera;
        }
    }
    return nullptr;
}

void Camera::SetTargetSize(int width, int height) {
    targetWidth = width > 0 ? width : 1;
    targetHeight = height > 0 ? height : 1;
}

int Camera::TargetWidth() {
    return targetWidth;
}

int Camera::TargetHeight() {
    return targetHeight;
}

void Camera::SetFieldOfView(float degrees) {
    if (Assign(fieldOfView_, degrees)) {
        ++version_;
    }
}

void Camera::SetNearClipPlane(float distance) {
    if (Assign(nearClip_, distance)) {
        ++version_;
    }
}

void Camera::SetFarClipPlane(float distance) {
    if (Assign(farClip_, distance)) {
        ++version_;
    }
}

float Camera::Aspect() const {
    if (aspect_ > 0.0f) {
        return aspect_;
    }
    return static_cast<float>(targetWidth) / static_cast<float>(targetHeight);
}

void Camera::SetAspect(float aspect) {
    if (Assign(aspect_, aspect > 0.0f ? aspect : 0.0f)) {
        ++version_;
    }
}

void Camera::ResetAspect() {
    SetAspect(0.0f);
}

void Camera::SetDepth(float depth) {
    if (Assign(depth_, depth)) {
        ++version_;
    }
}

void Camera::SetClearFlags(CameraClearFlags flags) {
    if (Assign(clearFlags_, flags)) {
        ++version_;
    }
}

void Camera::SetBackgroundColor(const Color& color) {
    if (Assign(backgroundColor_, color)) {
        ++version_;
    }
}

void Camera::SetCullingMask(uint32_t mask) {
    if (Assign(cullingMask_, mask)) {
        ++version_;
    }
}

glm::mat4 Camera::WorldToCameraMatrix() const {
    if (worldToCamera_) {
        return *worldToCamera_;
    }
    const platform::Transform& t = Transform();
    const glm::mat4 cameraToWorld = TRS(t.Position(), t.Rotation(), glm::vec3(1.0f));
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

void Camera::SetWorldToCameraMatrix(const glm::mat4& matrix) {
    worldToCamera_ = matrix;
    ++version_;
}

void Camera::ResetWorldToCameraMatrix() {
    if (worldToCamera_) {
        worldToCamera_.reset();
        ++version_;
    }
}

glm::mat4 Camera::ProjectionMatrix() const {
    return ProjectionMatrix(Aspect());
}

glm::mat4 Camera::ProjectionMatrix(float viewportAspect) const {
    const float aspect = aspect_ > 0.0f ? aspect_ : viewportAspect;
    return glm::perspectiveRH_NO(glm::radians(fieldOfView_), aspect, nearClip_, farClip_);
}

}  // namespace platform

#pragma once

#include "platform/render/viewport.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace platform {

class Camera;
class GlRenderer;

// What one camera sees, as the scene pass drew it.
struct GlCameraView {
    const platform::Camera* Camera = nullptr;
    platform::Viewport Viewport;
    glm::mat4 View{1.0f};
    glm::mat4 Projection{1.0f};
    glm::mat4 ViewProjection{1.0f};
    // World position of the eye.
    glm::vec3 Eye{0.0f};
};

// A drawing step besides the cameras' scenes (the UI, a lens correction). The renderer runs its passes in the
// order they were added, with the target framebuffer bound; a pass leaves depth test, culling and blending as
// it found them, and may leave any program or vertex array bound.
class GlPass {
public:
    virtual ~GlPass() = default;
    // After each camera's scene, in that camera's viewport over its depth buffer: world-space drawing.
    virtual void RenderInCamera(GlRenderer& /*renderer*/, const GlCameraView& /*view*/) {}
    // Over everything the cameras drew, in the whole target, depth test and culling off: the screen overlay.
    virtual void RenderOverlay(GlRenderer& /*renderer*/, const Viewport& /*target*/) {}
};

}  // namespace platform

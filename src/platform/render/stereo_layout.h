#pragma once

#include "platform/render/viewport.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>

namespace platform {

// One eye of a stereo picture: where it lies in the target, where the eye sits and what part of the view its
// picture covers.
struct EyeLayout {
    Viewport Area;
    // From the centre eye's camera space to this eye's, both looking down -z as the camera's matrices do;
    // lengths in world units.
    glm::mat4 View{1.0f};
    // The eye's perspective projection. Its depth range is the renderer's: the camera's clip planes replace
    // whatever it was made with.
    glm::mat4 Projection{1.0f};
    // The lens centre on the screen, pixels from the bottom-left corner (the lens pass only).
    float LensX = 0.0f;
    float LensY = 0.0f;

    // Tangents of the half-angles of the eye's view towards left, right, bottom and top (positive when the
    // view reaches past the eye's axis on that side).
    glm::vec4 Tangents() const;
    // The eye's place in the centre eye's camera space.
    glm::vec3 Position() const;
    // Projection with the depth range near..far, its shape unchanged.
    glm::mat4 ProjectionFor(float nearClip, float farClip) const;
    // A projection of those four tangents.
    static glm::mat4 Frustum(float tanLeft, float tanRight, float tanBottom, float tanTop);
};

// Both eyes and the radial lens correction of a viewer with lenses: a screen pixel at distance r from its
// lens centre, measured in tangent units (pixels / PixelsPerTan), shows the eye picture at r·(1 + K1·r² +
// K2·r⁴).
struct StereoLayout {
    std::array<EyeLayout, 2> Eyes;
    float PixelsPerTan = 1.0f;
    float K1 = 0.0f;
    float K2 = 0.0f;
};

// One view that holds both eyes' views: the widest tangent on each axis, its apex moved back along the view
// axis from the centre eye until both eyes' views lie inside it. What the eyes see is chosen for this.
struct StereoUnion {
    float TanX = 0.0f;
    float TanY = 0.0f;
    // World units behind the centre eye.
    float Back = 0.0f;
    // Pixels of one eye's picture from bottom to top.
    int PixelHeight = 1;

    static StereoUnion Of(const StereoLayout& layout);

    // The view to cull both eyes with once: `centreView` (world to the centre eye's camera space) with the
    // apex moved Back behind the centre eye.
    glm::mat4 CullView(const glm::mat4& centreView) const;
    // Its projection for a camera's clip planes; the far plane moves out by Back so that each eye's far
    // plane lies inside.
    glm::mat4 CullProjection(float nearClip, float farClip) const;
    // The pixels one world unit covers at distance 1 in an eye's viewport `eyeHeight` pixels high: what
    // caps a line's width in both eyes. 0 for a union without a view.
    float PixelsPerUnit(int eyeHeight) const;
};

}  // namespace platform

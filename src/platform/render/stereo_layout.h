#pragma once

#include "platform/render/viewport.h"

#include <array>

namespace platform {

// One eye of a side-by-side stereo picture: where it lies on the screen, where its eye sits and what part of
// the view its picture covers.
struct EyeLayout {
    Viewport Area;
    // Along the centre eye's right axis, world units (negative: the left eye).
    float Offset = 0.0f;
    // Tangents of the half-angles of the eye's view towards left, right, bottom and top, all positive.
    float TanLeft = 1.0f;
    float TanRight = 1.0f;
    float TanBottom = 1.0f;
    float TanTop = 1.0f;
    // The lens centre on the screen, pixels from the bottom-left corner.
    float LensX = 0.0f;
    float LensY = 0.0f;
};

// Both eyes and the radial lens correction: a screen pixel at distance r from its lens centre, measured in
// tangent units (pixels / PixelsPerTan), shows the eye picture at r·(1 + K1·r² + K2·r⁴).
struct StereoLayout {
    std::array<EyeLayout, 2> Eyes;
    float PixelsPerTan = 1.0f;
    float K1 = 0.0f;
    float K2 = 0.0f;
};

}  // namespace platform

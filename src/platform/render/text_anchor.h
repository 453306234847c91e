#pragma once

namespace platform {

// Which point of a text block sits at its origin (a 3D text's object, a UI text's rect).
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

}  // namespace platform

#pragma once

namespace platform {

// A rectangle of the render target in pixels, origin bottom-left: the whole target, or one eye of a stereo
// pair side by side.
struct Viewport {
    int X = 0;
    int Y = 0;
    int Width = 1;
    int Height = 1;

    float Aspect() const { return static_cast<float>(Width) / static_cast<float>(Height > 0 ? Height : 1); }
    bool operator==(const Viewport&) const = default;
};

}  // namespace platform

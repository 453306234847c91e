#pragma once

#include <glm/vec2.hpp>

namespace planet {

// Turns one frame's touches, mouse button and wheel into the swipe speed factor and the pinch zoom.
// The swipe state is per instance; the pinch values are shared by every instance.
class TouchInput {
public:
    static constexpr float TouchDecelerationSpeed = 5.0f;   // acceleration units per second
    static constexpr float TouchAccelerationSpeed = 50.0f;  // acceleration units per screen height
    static constexpr float pinchRatio = 1.0f;
    static constexpr float minPinchDistance = 0.0f;

    // Where the current swipe began; (0, 0) means no swipe is in progress.
    glm::vec2 StartTouchPos{0.0f};
    // Positive while the finger is below its start point.
    float TouchAcceleration = 0.0f;

    static float PinchDistanceDelta() { return pinchDistanceDelta; }
    static float PinchDistance() { return pinchDistance; }

    void InitializeTouchInput();
    // One swipe step; true while the planet is to move.
    bool CalculateSwipeMovement();
    float GetSwipeMovementSpeed() const { return TouchAcceleration; }
    // One pinch step; true when the pinch (or wheel) delta is not zero.
    static bool ComputeZoom();

private:
    static inline float pinchDistanceDelta = 0.0f;
    static inline float pinchDistance = 0.0f;
};

}  // namespace planet

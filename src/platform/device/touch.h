#pragma once

#include <glm/vec2.hpp>

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen in the current frame. Positions are pixels, origin bottom-left, y up.
struct Touch {
    int FingerId = 0;
    glm::vec2 Position{0.0f};
    // Movement since the previous frame; zero in the frame the touch began.
    glm::vec2 DeltaPosition{0.0f};
    TouchPhase Phase = TouchPhase::Began;
};

const char* ToString(TouchPhase phase);

}  // namespace platform

#pragma once

#include "platform/device/key.h"
#include "platform/device/touch.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include <string_view>

namespace platform {

// The input of the current frame, read by behaviours. Hosts and scripted input write it through InputFeed.
//
// Frame protocol: at the start of every frame the host calls Input::BeginFrame(), which forgets the previous
// frame's events (button and key downs and ups, wheel, typed text, ended touches) and turns moved touches
// into stationary ones; then it feeds the frame's events, then scripted input is applied. Everything fed
// after BeginFrame is visible for the rest of that frame.
//
// The first touch (the one that begins while no other finger is down) is mirrored as mouse button 0 and the
// mouse position, so code that reads the mouse also works with a finger. Hosts must therefore not feed the
// mouse events a window system synthesises from touches.
class Input {
public:
    static constexpr int MAX_TOUCHES = 10;

    static int TouchCount();
    // Touches in the order they began; throws std::out_of_range for a bad index.
    static const Touch& GetTouch(int index);

    // Buttons 0 (primary), 1 (secondary), 2 (middle); other numbers read false.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels, origin bottom-left, y up.
    static glm::vec2 MousePosition();
    // Wheel movement in this frame: 0.1 per notch, positive away from the user.
    static float MouseScrollWheel();
    // Named axes; only "Mouse ScrollWheel" exists. Throws std::invalid_argument for any other name.
    static float GetAxis(std::string_view axisName);

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    // UTF-8 text typed in this frame.
    static std::string_view InputString();

    static void BeginFrame();
    // No finger, no button, no key: the state of a fresh start.
    static void Reset();
};

// The writing side of Input, for hosts and scripted input.
class InputFeed {
public:
    // A begin for a finger already down counts as a move. A touch that ends in the frame it began is
    // reported as Began in this frame and as Ended in the next, so that no tap is lost.
    static void TouchBegin(int fingerId, glm::vec2 position);
    static void TouchMove(int fingerId, glm::vec2 position);
    static void TouchEnd(int fingerId, glm::vec2 position);
    static void TouchCancel(int fingerId);

    static void MouseDown(int button, glm::vec2 position);
    static void MouseUp(int button, glm::vec2 position);
    static void MouseMove(glm::vec2 position);
    static void Wheel(float delta);

    static void KeyDown(Key key);
    static void KeyUp(Key key);
    static void Text(std::string_view utf8);

    // The device attitude as the gyroscope reports it; marks the gyroscope as present.
    static void SetGyroAttitude(const glm::quat& attitude);
};

}  // namespace platform

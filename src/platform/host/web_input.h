#pragma once

#include "platform/device/key.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <string_view>

namespace platform {

// Turns the browser's input events into the engine's input feed. Positions arrive in CSS pixels from the
// canvas's top-left corner and go out in drawable pixels from its bottom-left; touches keep a slot per
// finger for as long as it is down; the device orientation becomes the gyroscope's attitude. Free of the
// browser's API, so that it is tested like any other code.
class WebInput {
public:
    // CSS pixels a wheel "line" and a "page" scroll, for wheels that report in those units.
    static constexpr double PIXELS_PER_NOTCH = 100.0;
    static constexpr double LINES_PER_NOTCH = 3.0;

    void SetSizes(double cssWidth, double cssHeight, int pixelWidth, int pixelHeight);

    void TouchStart(long identifier, double x, double y);
    void TouchMove(long identifier, double x, double y);
    void TouchEnd(long identifier, double x, double y);
    void TouchCancel(long identifier);
    // `button` as the DOM numbers it: 0 main, 1 middle, 2 secondary.
    void MouseDown(int button, double x, double y);
    void MouseUp(int button, double x, double y);
    void MouseMove(double x, double y);
    // `deltaMode` 0 pixels, 1 lines, 2 pages; positive `deltaY` scrolls down, towards the user.
    void Wheel(double deltaY, int deltaMode);
    // `key` is the DOM's KeyboardEvent.key. Returns whether the event was the program's (the page then
    // keeps the browser from acting on it).
    bool KeyDown(std::string_view key, bool repeat, bool withModifier);
    bool KeyUp(std::string_view key);
    // Degrees as deviceorientation gives them, and the screen's orientation angle (0, 90, 180, 270).
    void Orientation(double alpha, double beta, double gamma, int screenAngle);

    glm::vec2 ToPixels(double x, double y) const;
    // The engine's key for a KeyboardEvent.key; Key::None when it has none.
    static Key ToKey(std::string_view key);
    // Whether KeyDown takes the key (a key the engine knows or one that types), so the page keeps it from
    // the browser; function keys and the rest stay the browser's.
    static bool TakesKey(std::string_view key);
    // The attitude as the gyroscope reports it: identity lying flat, face up, top edge to the north, and
    // turned about the screen's normal by the screen orientation, so that up on the screen stays up.
    static glm::quat OrientationAttitude(double alpha, double beta, double gamma, int screenAngle);

private:
    int FingerSlot(long identifier, bool allocate);

    double cssWidth = 1.0;
    double cssHeight = 1.0;
    int pixelWidth = 1;
    int pixelHeight = 1;
    std::array<long, 10> fingers{};
    std::array<bool, 10> fingerUsed{};
};

}  // namespace platform

#pragma once

#include "platform/device/key.h"

#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>

namespace platform {

// Turns SDL2 input events into the engine's input feed: touches (finger positions in pixels, bottom-left
// origin), mouse buttons, motion and wheel (mouse events SDL makes up from touches are dropped, as the input
// state mirrors the first touch itself), keys and typed text. A desktop stand-in for the gyroscope: dragging
// with the right button tilts the "phone" (up: from lying flat towards the horizon; sideways: turning
// around), and the attitude goes to the gyroscope once the first drag starts.
class SdlInput {
public:
    // Degrees of tilt per pixel of right-drag.
    static constexpr float TILT_PER_PIXEL = 0.25f;

    // Window size in SDL's coordinates and the drawable size in pixels; they differ on high-DPI screens.
    void SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
    void Handle(const SDL_Event& event);

    // The stand-in's attitude as the gyroscope reports it.
    glm::quat Attitude() const;
    float Pitch() const { return pitch; }
    float Yaw() const { return yaw; }

    // The engine's key for an SDL key code; Key::None when it has none.
    static Key ToKey(SDL_Keycode code);

private:
    glm::vec2 ToPixels(float x, float y) const;
    int FingerSlot(SDL_FingerID finger, bool allocate);
    void Tilt(float dx, float dy);

    int windowWidth = 1;
    int windowHeight = 1;
    int pixelWidth = 1;
    int pixelHeight = 1;
    bool tilting = false;
    float pitch = 0.0f;
    float yaw = 0.0f;
    std::array<SDL_FingerID, 10> fingers{};
    std::array<bool, 10> fingerUsed{};
};

}  // namespace platform

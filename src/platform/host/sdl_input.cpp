/*
 * Takes one SDL event at a time and passes it to the static InputFeed calls, converting positions
 * to drawable pixels and codes to the engine's buttons and keys. Events with no counterpart are
 * dropped without a report. Between events the object remembers the sizes, which finger holds
 * which slot, and the tilt. Positions are worked out from the stored sizes, so SetSizes has to run
 * before the first event and again whenever the window changes.
 */
#include "platform/host/sdl_input.h"

#include "platform/device/input.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace platform {

namespace {

// SDL's button numbers to the engine's 0 primary, 1 secondary, 2 middle.
int ToButton(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            // Handle drops the event on -1, so side buttons never reach the feed.
            return -1;
    }
}

}  // namespace

// Sizes are held at 1 or more because ToPixels divides by the window size, and a window can report
// 0.
void SdlInput::SetSizes(int newWindowWidth, int newWindowHeight, int newPixelWidth, int newPixelHeight) {
    windowWidth = std::max(newWindowWidth, 1);
    windowHeight = std::max(newWindowHeight, 1);
    pixelWidth = std::max(newPixelWidth, 1);
    pixelHeight = std::max(newPixelHeight, 1);
}

// Scales from window coordinates to drawable pixels and flips y, as SDL counts down from the top.
// With an 800x600 window and 1600x1200 pixels, (100, 50) becomes (200, 1100).
glm::vec2 SdlInput::ToPixels(float x, float y) const {
    const float sx = static_cast<float>(pixelWidth) / static_cast<float>(windowWidth);
    const float sy = static_cast<float>(pixelHeight) / static_cast<float>(windowHeight);
    return {x * sx, static_cast<float>(pixelHeight) - y * sy};
}

// Finds the slot a finger already holds before looking for a free one, so a repeated press cannot
// take two. A new finger gets the lowest free slot; -1 means all ten are taken or, without
// `allocate`, that the finger is unknown.
int SdlInput::FingerSlot(SDL_FingerID finger, bool allocate) {
    for (size_t i = 0; i < fingers.size(); ++i) {
        if (fingerUsed[i] && fingers[i] == finger) {
            return static_cast<int>(i);
        }
    }
    if (!allocate) {
        return -1;
    }
    for (size_t i = 0; i < fingers.size(); ++i) {
        if (!fingerUsed[i]) {
            fingerUsed[i] = true;
            fingers[i] = finger;
            return static_cast<int>(i);
        }
    }
    return -1;
}

Key SdlInput::ToKey(SDL_Keycode code) {
    // SDL's letter codes are consecutive, and Key's letters must be too: SDLK_c gives Key::A + 2.
    if (code >= SDLK_a && code <= SDLK_z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    }
    if (code >= SDLK_0 && code <= SDLK_9) {
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (code - SDLK_0));
    }
    switch (code) {
        case SDLK_ESCAPE:
        // Android's back button arrives as this code and acts as Escape.
        case SDLK_AC_BACK:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        default:
            return Key::None;
    }
}

void SdlInput::Tilt(float dx, float dy) {
    // Dragging up tilts the phone's back from the ground towards the horizon and past it, up to the sky.
    pitch = std::clamp(pitch - dy * TILT_PER_PIXEL, -90.0f, 180.0f);
    // Yaw wraps instead of stopping: from 170, a drag of 80 to the left gives 190, which becomes
    // -170. One correction is enough while a single event turns less than 360 degrees, that is
    // 1440 units of drag.
    yaw -= dx * TILT_PER_PIXEL;
    if (yaw > 180.0f) {
        yaw -= 360.0f;
    } else if (yaw < -180.0f) {
        yaw += 360.0f;
    }
    InputFeed::SetGyroAttitude(Attitude());
}

glm::quat SdlInput::Attitude() const {
    // The camera applies (-x, -y, z, w) of the attitude after looking straight down; a turn about its own
    // z axis then spins the view about the vertical, and one about x raises the gaze.
    const glm::quat view = glm::angleAxis(glm::radians(yaw), glm::vec3(0.0f, 0.0f, 1.0f)) *
                           glm::angleAxis(glm::radians(-pitch), glm::vec3(1.0f, 0.0f, 0.0f));
    // Negating x and y here cancels the camera's own negation, leaving it with `view`.
    return glm::quat(view.w, -view.x, -view.y, view.z);
}

void SdlInput::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const SDL_TouchFingerEvent& f = event.tfinger;
            // SDL gives finger positions as fractions of the window, so they are multiplied by the
            // pixel size directly, without ToPixels.
            const glm::vec2 position(f.x * static_cast<float>(pixelWidth),
                                     (1.0f - f.y) * static_cast<float>(pixelHeight));
            // Only a press may claim a slot; moves and releases of a finger that never got one are
            // ignored.
            const int slot = FingerSlot(f.fingerId, event.type == SDL_FINGERDOWN);
            if (slot < 0) {
                return;
            }
            if (event.type == SDL_FINGERDOWN) {
                InputFeed::TouchBegin(slot, position);
            } else if (event.type == SDL_FINGERMOTION) {
                InputFeed::TouchMove(slot, position);
            } else {
                InputFeed::TouchEnd(slot, position);
                // Freed only after TouchEnd has reported the slot, so the next finger can reuse
                // the number.
                fingerUsed[static_cast<size_t>(slot)] = false;
            }
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) {
                return;
            }
            const int button = ToButton(event.button.button);
            if (button < 0) {
                return;
            }
            const glm::vec2 position =
                ToPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                InputFeed::MouseDown(button, position);
            } else {
                InputFeed::MouseUp(button, position);
            }
            // The right button still reaches the feed as button 1; tilting comes on top of that.
            if (button == 1) {
                tilting = event.type == SDL_MOUSEBUTTONDOWN;
                if (tilting) {
                    // Sent on the press itself, before any motion. Pitch and yaw carry over from
                    // the previous drag, so the view resumes where it was left.
                    InputFeed::SetGyroAttitude(Attitude());
                }
            }
            return;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) {
                return;
            }
            InputFeed::MouseMove(
                ToPixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            if (tilting) {
                Tilt(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel));
            }
            return;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) {
                return;
            }
            float notches = event.wheel.preciseY;
            // A flipped event carries the opposite sign, so it is turned back: -2 notches flipped
            // become 2, and 0.2 goes to the feed.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                notches = -notches;
            }
            InputFeed::Wheel(notches * 0.1f);
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const Key key = ToKey(event.key.keysym.sym);
            if (key == Key::None) {
                return;
            }
            if (event.type == SDL_KEYDOWN) {
                // Auto-repeat is dropped, so a held key gives one KeyDown until its KeyUp.
                if (event.key.repeat == 0) {
                    InputFeed::KeyDown(key);
                }
            } else {
                InputFeed::KeyUp(key);
            }
            return;
        }
        case SDL_TEXTINPUT:
            InputFeed::Text(event.text.text);
            return;
        default:
            return;
    }
}

}  // namespace platform

/*
 * Converts browser input, given as DOM values, into calls on InputFeed. Pointer positions pass
 * through ToPixels, which uses the sizes last given to SetSizes. A touch gets a slot from
 * FingerSlot when it starts, and its later events look that slot up by identifier. Key names go
 * through ToKey for key state and, separately, through IsOneCodePoint for typed text, so one press
 * can feed both.
 */
#include "platform/host/web_input.h"

#include "platform/device/input.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <string>

namespace platform {

namespace {

// DOM button numbers to the engine's 0 primary, 1 secondary, 2 middle.
int ToButton(int button) {
    switch (button) {
        case 0:
            return 0;
        case 1:
            return 2;
        case 2:
            return 1;
        default:
            return -1;
    }
}

// A key that types a character names it; named keys ("Enter", "Shift") are longer than one code point.
bool IsOneCodePoint(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    // The lead byte gives the length of its UTF-8 sequence, which must be the whole string. "é" is
    // C3 A9: 0xC3 >> 5 is 6, so 2 bytes are expected and found. "Enter" expects 1 and has 5. A
    // stray continuation byte gives 0, which matches nothing here.
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead < 0x80         ? 1
                          : lead >> 5 == 0x6  ? 2
                          : lead >> 4 == 0xE  ? 3
                          : lead >> 3 == 0x1E ? 4
                                              : 0;
    return length == text.size();
}

}  // namespace

// The floor of 1 keeps ToPixels from dividing by zero while the canvas has no size.
void WebInput::SetSizes(double newCssWidth, double newCssHeight, int newPixelWidth, int newPixelHeight) {
    cssWidth = std::max(newCssWidth, 1.0);
    cssHeight = std::max(newCssHeight, 1.0);
    pixelWidth = std::max(newPixelWidth, 1);
    pixelHeight = std::max(newPixelHeight, 1);
}

// Scales each axis by itself, then flips y. With 400x300 CSS pixels over an 800x600 drawable,
// (100, 50) becomes (200, 600 - 100) = (200, 500).
glm::vec2 WebInput::ToPixels(double x, double y) const {
    const double sx = static_cast<double>(pixelWidth) / cssWidth;
    const double sy = static_cast<double>(pixelHeight) / cssHeight;
    return {static_cast<float>(x * sx), static_cast<float>(static_cast<double>(pixelHeight) - y * sy)};
}

// Looks for the identifier before allocating, so a repeated start reuses its slot. The used flag
// matters in the match because empty entries hold 0, which can also be an identifier. An eleventh
// finger gets -1, and its events are dropped unless it starts again once a slot is free.
int WebInput::FingerSlot(long identifier, bool allocate) {
    for (size_t i = 0; i < fingers.size(); ++i) {
        if (fingerUsed[i] && fingers[i] == identifier) {
            return static_cast<int>(i);
        }
    }
    if (!allocate) {
        return -1;
    }
    for (size_t i = 0; i < fingers.size(); ++i) {
        if (!fingerUsed[i]) {
            fingerUsed[i] = true;
            fingers[i] = identifier;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void WebInput::TouchStart(long identifier, double x, double y) {
    if (const int slot = FingerSlot(identifier, true); slot >= 0) {
        InputFeed::TouchBegin(slot, ToPixels(x, y));
    }
}

void WebInput::TouchMove(long identifier, double x, double y) {
    if (const int slot = FingerSlot(identifier, false); slot >= 0) {
        InputFeed::TouchMove(slot, ToPixels(x, y));
    }
}

void WebInput::TouchEnd(long identifier, double x, double y) {
    if (const int slot = FingerSlot(identifier, false); slot >= 0) {
        InputFeed::TouchEnd(slot, ToPixels(x, y));
        fingerUsed[static_cast<size_t>(slot)] = false;
    }
}

void WebInput::TouchCancel(long identifier) {
    if (const int slot = FingerSlot(identifier, false); slot >= 0) {
        InputFeed::TouchCancel(slot);
        fingerUsed[static_cast<size_t>(slot)] = false;
    }
}

void WebInput::MouseDown(int button, double x, double y) {
    if (const int b = ToButton(button); b >= 0) {
        InputFeed::MouseDown(b, ToPixels(x, y));
    }
}

void WebInput::MouseUp(int button, double x, double y) {
    if (const int b = ToButton(button); b >= 0) {
        InputFeed::MouseUp(b, ToPixels(x, y));
    }
}

void WebInput::MouseMove(double x, double y) {
    InputFeed::MouseMove(ToPixels(x, y));
}

void WebInput::Wheel(double deltaY, int deltaMode) {
    // The sign flips so that scrolling up is positive. A deltaY of 100 in pixel mode becomes -1
    // notch and is fed as -0.1; 3 lines give the same. In other modes one unit counts as one
    // notch.
    double notches = -deltaY;
    if (deltaMode == 0) {
        notches /= PIXELS_PER_NOTCH;
    } else if (deltaMode == 1) {
        notches /= LINES_PER_NOTCH;
    }
    // One notch is a tenth, as the desktop window reports it.
    InputFeed::Wheel(static_cast<float>(notches * 0.1));
}

Key WebInput::ToKey(std::string_view key) {
    if (key.size() == 1) {
        // Both cases of a letter give the same key, so a change of Shift between press and release
        // still releases it. The offsets need A to Z and Alpha0 to Alpha9 to be consecutive in
        // Key.
        const char c = key[0];
        if (c >= 'a' && c <= 'z') {
            return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
        }
        if (c >= 'A' && c <= 'Z') {
            return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
        }
        if (c >= '0' && c <= '9') {
            return static_cast<Key>(static_cast<int>(Key::Alpha0) + (c - '0'));
        }
        if (c == ' ') {
            return Key::Space;
        }
        return Key::None;
    }
    static constexpr std::pair<std::string_view, Key> NAMED[] = {
        {"Escape", Key::Escape},
        {"Enter", Key::Return},
        {"Backspace", Key::Backspace},
        {"Tab", Key::Tab},
        {"Delete", Key::Delete},
        {"ArrowLeft", Key::LeftArrow},
        {"ArrowRight", Key::RightArrow},
        {"ArrowUp", Key::UpArrow},
        {"ArrowDown", Key::DownArrow},
        {"Home", Key::Home},
        {"End", Key::End},
        {"GoBack", Key::Escape},
    };
    for (const auto& [name, value] : NAMED) {
        if (key == name) {
            return value;
        }
    }
    return Key::None;
}

bool WebInput::TakesKey(std::string_view key) {
    return ToKey(key) != Key::None || IsOneCodePoint(key);
}

bool WebInput::KeyDown(std::string_view key, bool repeat, bool withModifier) {
    if (withModifier) {
        return false;  // the browser's own shortcuts
    }
    const Key k = ToKey(key);
    // Auto-repeat is not a new press, but it still types its character again below.
    if (k != Key::None && !repeat) {
        InputFeed::KeyDown(k);
    }
    if (IsOneCodePoint(key)) {
        InputFeed::Text(key);
    }
    return TakesKey(key);
}

// Takes no modifier flag, so a key pressed alone is still released if a modifier is held by then.
bool WebInput::KeyUp(std::string_view key) {
    const Key k = ToKey(key);
    if (k != Key::None) {
        InputFeed::KeyUp(k);
    }
    return k != Key::None;
}

glm::quat WebInput::OrientationAttitude(double alpha, double beta, double gamma, int screenAngle) {
    // The device's frame to the earth's (x east, y north, z up) is Rz(alpha) Rx(beta) Ry(gamma); a screen
    // turned by `screenAngle` has its own x and y turned the other way about the device's z.
    const auto rad = [](double degrees) { return static_cast<float>(glm::radians(degrees)); };
    // The rightmost rotation applies first, so the factors cannot be reordered. With all angles 0
    // the result is the identity; a screen angle of 90 alone gives -90 degrees about z.
    return glm::angleAxis(rad(alpha), glm::vec3(0.0f, 0.0f, 1.0f)) *
           glm::angleAxis(rad(beta), glm::vec3(1.0f, 0.0f, 0.0f)) *
           glm::angleAxis(rad(gamma), glm::vec3(0.0f, 1.0f, 0.0f)) *
           glm::angleAxis(rad(-static_cast<double>(screenAngle)), glm::vec3(0.0f, 0.0f, 1.0f));
}

void WebInput::Orientation(double alpha, double beta, double gamma, int screenAngle) {
    InputFeed::SetGyroAttitude(OrientationAttitude(alpha, beta, gamma, screenAngle));
}

}  // namespace platform

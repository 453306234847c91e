/*
 * Hands hand-made SDL events to the SDL input adapter and checks what arrives in the platform's
 * input and gyro state. Window coordinates are converted to pixels with the origin at the bottom
 * left, using the sizes given in the fixture's setup. Mouse, finger, wheel, key and text events
 * end up in the static Input, while dragging with the right button steers the gyro attitude.
 * Events handled without a BeginFrame between them belong to the same frame and add up.
 */
#include "platform/host/sdl_input.h"

#include "platform/device/devices.h"
#include "platform/device/gyro.h"
#include "platform/device/input.h"
#include "platform/device/system_info.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace {

// Synthetic SDL events: no display, SDL itself is never started.
class SdlInputTest : public ::testing::Test {
protected:
    // Input is static, so it is cleared and a frame opened before each test.
    void SetUp() override {
        platform::Input::Reset();
        platform::Input::BeginFrame();
        // A 400x300 window on a screen of twice the pixel density.
        input.SetSizes(400, 300, 800, 600);
    }
    void TearDown() override { platform::Devices::Reset(); }

    // The default device id 0 stands for a real mouse. SDL marks mouse events it derives from
    // touches with SDL_TOUCH_MOUSEID instead.
    static SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        return e;
    }
    static SDL_Event Motion(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        return e;
    }

    platform::SdlInput input;
};

TEST_F(SdlInputTest, MousePositionsBecomePixelsFromTheBottomLeft) {
    input.Handle(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50));
    EXPECT_TRUE(platform::Input::GetMouseButtonDown(0));
    // Twice the density gives x = 100 * 2 = 200. SDL counts y from the top, so y = 600 - 50 * 2 =
    // 500.
    EXPECT_EQ(platform::Input::MousePosition(), glm::vec2(200.0f, 500.0f));
    input.Handle(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 50));
    EXPECT_TRUE(platform::Input::GetMouseButtonUp(0));
}

TEST_F(SdlInputTest, MouseEventsMadeUpFromTouchesAreDropped) {
    // The finger event already drives the mouse, so accepting SDL's copy as well would count one
    // press twice.
    input.Handle(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50, SDL_TOUCH_MOUSEID));
    EXPECT_FALSE(platform::Input::GetMouseButton(0));
}

TEST_F(SdlInputTest, FingersBecomeTouchesMirroredAsTheMouse) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 987654321;
    // SDL gives finger positions as fractions of the window: x = 0.25 * 800 = 200 and y = 600 -
    // 0.25 * 600 = 450.
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.25f;
    input.Handle(e);
    ASSERT_EQ(platform::Input::TouchCount(), 1);
    EXPECT_EQ(platform::Input::GetTouch(0).Position, glm::vec2(200.0f, 450.0f));
    EXPECT_TRUE(platform::Input::GetMouseButton(0));
    e.type = SDL_FINGERUP;
    input.Handle(e);
    // Down and up fell into the same frame, so the touch is given two frame starts before it must
    // be gone.
    platform::Input::BeginFrame();
    platform::Input::BeginFrame();
    EXPECT_EQ(platform::Input::TouchCount(), 0);
}

TEST_F(SdlInputTest, WheelNotchesReadAsTenthsAwayFromTheUser) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 2.0f;
    input.Handle(e);
    EXPECT_FLOAT_EQ(platform::Input::MouseScrollWheel(), 0.2f);
    // Flipped means the sign is reversed, so the same 2 notches now count as -0.2. No frame starts
    // in between, and the sum returns to 0.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    input.Handle(e);
    EXPECT_FLOAT_EQ(platform::Input::MouseScrollWheel(), 0.0f);
}

TEST_F(SdlInputTest, KeysMapToTheEngineKeys) {
    struct Case {
        SDL_Keycode code;
        platform::Key key;
    };
    // Several codes may share one key: the Android back button acts as Escape and the keypad's
    // Enter as Return. A key without a counterpart, such as F5, gives None.
    const Case cases[] = {{SDLK_ESCAPE, platform::Key::Escape},
                          {SDLK_AC_BACK, platform::Key::Escape},
                          {SDLK_SPACE, platform::Key::Space},
                          {SDLK_g, platform::Key::G},
                          {SDLK_a, platform::Key::A},
                          {SDLK_z, platform::Key::Z},
                          {SDLK_0, platform::Key::Alpha0},
                          {SDLK_9, platform::Key::Alpha9},
                          {SDLK_KP_ENTER, platform::Key::Return},
                          {SDLK_F5, platform::Key::None}};
    for (const Case& c : cases) {
        EXPECT_EQ(platform::SdlInput::ToKey(c.code), c.key) << c.code;
    }
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_g;
    input.Handle(e);
    EXPECT_TRUE(platform::Input::GetKeyDown(platform::Key::G));
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof(e.text.text), "%s", "ä");
    input.Handle(e);
    EXPECT_EQ(platform::Input::InputString(), "ä");
}

// The camera looks along Rx(90) · (-x, -y, z, w) of the attitude (straight down for the identity).
glm::vec3 Gaze(const glm::quat& attitude) {
    const glm::quat view(attitude.w, -attitude.x, -attitude.y, attitude.z);
    return glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)) * view * glm::vec3(0, 0, 1);
}

TEST_F(SdlInputTest, RightDragTiltsTheStandInPhone) {
    platform::Gyro::SetEnabled(true);
    // Until the right button is first pressed there is no attitude, which reads as the all-zero
    // quaternion.
    EXPECT_EQ(platform::Gyro::Attitude(), glm::quat(0, 0, 0, 0));
    input.Handle(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 200, 150));
    // Lying flat: looking straight down.
    EXPECT_NEAR(Gaze(platform::Gyro::Attitude()).y, -1.0f, 1e-5f);
    // Dragging up by 360 pixels raises the gaze by 90°: to the horizon, straight ahead.
    input.Handle(Motion(200, 0, 0, -360));
    glm::vec3 gaze = Gaze(platform::Gyro::Attitude());
    EXPECT_NEAR(gaze.z, 1.0f, 1e-5f);
    // Dragging left turns the view left, dragging right turns it right.
    input.Handle(Motion(300, 0, -180, 0));
    gaze = Gaze(platform::Gyro::Attitude());
    EXPECT_NEAR(gaze.x, -0.70710678f, 1e-5f);
    input.Handle(Motion(300, 0, 360, 0));
    gaze = Gaze(platform::Gyro::Attitude());
    EXPECT_NEAR(gaze.x, 0.70710678f, 1e-5f);
    EXPECT_NEAR(gaze.y, 0.0f, 1e-5f);
    // Released: further motion moves only the mouse.
    input.Handle(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 300, 0));
    // Compared exactly, since motion after the release must not touch the attitude at all.
    const glm::quat held = platform::Gyro::Attitude();
    input.Handle(Motion(100, 100, -200, 100));
    EXPECT_EQ(platform::Gyro::Attitude(), held);
}

}  // namespace

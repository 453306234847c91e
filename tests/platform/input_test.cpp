/*
 * Feeds device events through InputFeed and checks what Input reports in that frame and the
 * following ones. Input::BeginFrame marks the frame boundary: it drops presses, releases, wheel
 * and text but keeps what is still held, and it moves touches on to their next phase. Touches also
 * drive mouse button 0 and the mouse position, so several tests check both views of one event.
 */
#include "platform/device/input.h"

#include "platform/device/gyro.h"
#include "platform/device/system_info.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

namespace {

// Input is static and outlives each test, so it is reset on both sides: no test inherits held
// buttons or touches, and none leaves them behind.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

}  // namespace

TEST_F(InputTest, BeginFrameForgetsThisFrameEventsButKeepsHeldState) {
    InputFeed::MouseDown(0, {10, 20});
    InputFeed::KeyDown(Key::Escape);
    InputFeed::Wheel(0.1f);
    InputFeed::Wheel(0.1f);
    InputFeed::Text("Pa");
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    // The two wheel events of 0.1 add up within the frame.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
    EXPECT_EQ(Input::InputString(), "Pa");

    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::GetKey(Key::Escape));
    EXPECT_EQ(Input::MouseScrollWheel(), 0.0f);
    EXPECT_EQ(Input::InputString(), "");

    // A release carries its own position, which moves the mouse as well.
    InputFeed::MouseUp(0, {30, 40});
    InputFeed::KeyUp(Key::Escape);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(30, 40));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetKeyUp(Key::Escape));
}

TEST_F(InputTest, TouchPhasesAndDeltasAcrossFrames) {
    InputFeed::TouchBegin(3, {100, 100});
    ASSERT_EQ(Input::TouchCount(), 1);
    // GetTouch takes an index into the current touches, not a finger id: finger 3 is at index 0
    // because it is the only one.
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).FingerId, 3);

    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Stationary);

    Input::BeginFrame();
    // Two motion events in one frame add up.
    InputFeed::TouchMove(3, {110, 90});
    InputFeed::TouchMove(3, {120, 70});
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).Position, glm::vec2(120, 70));
    // Measured from where the finger stood when the frame began: (120, 70) - (100, 100). The phase
    // and delta describe the whole frame, not the last event.
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, glm::vec2(20, -30));

    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, glm::vec2(0, 0));

    Input::BeginFrame();
    InputFeed::TouchEnd(3, {125, 70});
    // An ended touch is still listed in its last frame.
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Ended);
    // The end event's own movement counts too: 125 - 120 = 5.
    EXPECT_EQ(Input::GetTouch(0).DeltaPosition, glm::vec2(5, 0));

    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, FirstTouchIsMirroredAsPrimaryMouseButton) {
    InputFeed::TouchBegin(0, {100, 200});
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(100, 200));

    Input::BeginFrame();
    InputFeed::TouchBegin(1, {500, 200});
    InputFeed::TouchMove(0, {100, 150});
    InputFeed::TouchMove(1, {600, 200});
    EXPECT_EQ(Input::TouchCount(), 2);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(100, 150));  // only the first finger moves the mouse

    Input::BeginFrame();
    InputFeed::TouchEnd(1, {600, 200});
    // While the first finger stays down, a second one neither presses nor releases the button.
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButton(0));

    Input::BeginFrame();
    InputFeed::TouchEnd(0, {100, 140});
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), glm::vec2(100, 140));
}

// A begin and end within one frame are spread over two, so code that polls once per frame sees
// both the press and the release. The end is held back until the next BeginFrame, and the touch
// leaves the list one frame later.
TEST_F(InputTest, TapWithinOneFrameEndsInTheNextFrame) {
    InputFeed::TouchBegin(0, {50, 60});
    InputFeed::TouchEnd(0, {50, 60});
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));

    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));

    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, StrayAndRepeatedTouchEventsAreHarmless) {
    // No finger 7 is down, so both events are dropped and no touch is created.
    InputFeed::TouchMove(7, {1, 1});
    InputFeed::TouchEnd(7, {1, 1});
    EXPECT_EQ(Input::TouchCount(), 0);
    InputFeed::TouchBegin(0, {10, 10});
    InputFeed::TouchBegin(0, {20, 10});  // already down: a move
    EXPECT_EQ(Input::TouchCount(), 1);
    // Finger 0 is already down, so the loop brings the total asked for to twice the limit; fingers
    // beyond MAX_TOUCHES are ignored.
    for (int i = 1; i < 2 * Input::MAX_TOUCHES; ++i) {
        InputFeed::TouchBegin(i, {0, 0});
    }
    EXPECT_EQ(Input::TouchCount(), Input::MAX_TOUCHES);
}

TEST_F(InputTest, UnknownAxisAndOutOfRangeButtons) {
    // An unknown axis name throws, while a button number out of range simply reads as not pressed,
    // even after an event for it.
    EXPECT_THROW(Input::GetAxis("Horizontal"), std::invalid_argument);
    EXPECT_FALSE(Input::GetMouseButton(7));
    InputFeed::MouseDown(7, {0, 0});
    EXPECT_FALSE(Input::GetMouseButtonDown(7));
}

TEST_F(InputTest, GyroAttitudeReadsZeroUnlessEnabledAndPresent) {
    // The glm constructor takes w first. All zeros is not the identity rotation, which would be
    // (1, 0, 0, 0), so callers can tell "no reading" from "not tilted".
    const glm::quat zero(0, 0, 0, 0);
    const glm::quat tilted(0.9f, 0.1f, 0.2f, 0.3f);
    SystemInfo::SetSupportsGyroscope(false);
    Gyro::SetEnabled(true);
    EXPECT_EQ(Gyro::Attitude(), zero);
    // Feeding an attitude also marks the gyroscope as present, which is why the reading appears
    // without another SetSupportsGyroscope call.
    InputFeed::SetGyroAttitude(tilted);
    EXPECT_TRUE(SystemInfo::SupportsGyroscope());
    EXPECT_EQ(Gyro::Attitude(), tilted);
    Gyro::SetEnabled(false);
    EXPECT_EQ(Gyro::Attitude(), zero);
    // The reading and the support flag are put back by hand, so later tests start without a
    // gyroscope.
    Gyro::SetSensorAttitude(zero);
    SystemInfo::SetSupportsGyroscope(false);
}

/*
 * Changes global device state through the setters that hosts and scripts use, resets it once, and
 * checks that the defaults are back. State that a plain getter would not reveal is probed by
 * switching the device on again.
 */
#include "platform/device/devices.h"

#include "platform/device/compass.h"
#include "platform/device/gyro.h"
#include "platform/device/input.h"
#include "platform/device/location_service.h"
#include "platform/device/screen.h"
#include "platform/device/scripted_input.h"
#include "platform/device/system_info.h"
#include "platform/io/reachability.h"

#include <gtest/gtest.h>

using namespace platform;

// A test that changed any device state leaves none of it behind for the next one.
TEST(Devices, ResetForgetsEverythingHostsAndScriptsSet) {
    ScriptedInput::Parse(R"({"events":[{"frame":9,"key":"Escape"}]})", "reset.json");
    InputFeed::TouchBegin(0, {10.0f, 20.0f});
    InputFeed::KeyDown(Key::G);
    LocationService::SetDesktopFix(48.85f, 2.35f);
    LocationService::Start();
    SystemInfo::SetSupportsGyroscope(true);
    Gyro::SetEnabled(true);
    Gyro::SetSensorAttitude(glm::quat(0.9f, 0.1f, 0.2f, 0.3f));
    Compass::SetEnabled(true);
    Screen::SetSize(640, 480);
    Screen::SetSleepTimeout(Screen::NeverSleep);
    Reachability::Set(NetworkReachability::NotReachable);

    Devices::Reset();

    EXPECT_FALSE(ScriptedInput::IsLoaded());
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetKey(Key::G));
    EXPECT_EQ(LocationService::Status(), LocationServiceStatus::Stopped);
    // Stopped alone does not show that the fix is gone, so the service is started again and given
    // 20 ticks of 0.5, 10 seconds in all, in which a leftover fix could bring it to Running.
    LocationService::Start();
    for (int i = 0; i < 20; ++i) {
        LocationService::Tick(0.5f);
    }
    EXPECT_NE(LocationService::Status(), LocationServiceStatus::Running) << "the fix was kept";
    EXPECT_FALSE(SystemInfo::SupportsGyroscope());
    EXPECT_FALSE(Gyro::Enabled());
    // The gyro is switched on again so that an attitude left from before the reset would show up
    // in the reading.
    SystemInfo::SetSupportsGyroscope(true);
    Gyro::SetEnabled(true);
    EXPECT_EQ(Gyro::Attitude(), glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Compass::Enabled());
    EXPECT_EQ(Screen::Width(), Screen::DEFAULT_WIDTH);
    EXPECT_EQ(Screen::Height(), Screen::DEFAULT_HEIGHT);
    EXPECT_EQ(Screen::SleepTimeout(), Screen::SystemSetting);
    EXPECT_EQ(Reachability::Current(), Reachability::DEFAULT);
    // The probes above started the location service and the gyro again, so a second reset is
    // needed for the next test.
    Devices::Reset();
}

#include "platform/host/device_hooks.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/device/input.h"
#include "platform/device/location_service.h"
#include "platform/device/scripted_input.h"

#include "platform/device_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace platform;

namespace {

// What the UI-events phase saw in one frame.
struct UiFrame {
    std::int64_t Frame = 0;
    std::vector<std::string> Clicks;
    bool WindowKey = false;
    bool ScriptedKey = false;
    bool operator==(const UiFrame&) const = default;
};

using DeviceHooksTest = device_test::FreshDevicesTest;

}  // namespace

// The event system must see every input of a frame, the window's and the script's clicks alike, in the frame
// they happen: a UI phase before the scripted input would get each click one frame late.
TEST_F(DeviceHooksTest, TheUiEventsPhaseSeesTheWholeInputOfItsFrame) {
    ScriptedInput::Parse(R"({"events":[
        {"frame":1,"click":"Moon/NormalModeButton"},
        {"frame":1,"key":"Escape"}
    ]})",
                         "clicks.json");
    Engine engine;
    InstallDeviceHooks(engine);
    engine.SetPhaseHook(FramePhase::WindowInput, [] {
        if (Time::FrameCount() == 2) {
            InputFeed::KeyDown(Key::G);
        }
    });
    std::vector<UiFrame> seen;
    std::vector<ScriptedClick> clicks;
    engine.SetPhaseHook(FramePhase::UiEvents, [&] {
        ScriptedInput::TakePendingClicks(clicks);
        std::vector<std::string> paths;
        for (const ScriptedClick& c : clicks) {
            paths.push_back(c.Path);
        }
        seen.push_back(
            {Time::FrameCount(), paths, Input::GetKeyDown(Key::G), Input::GetKeyDown(Key::Escape)});
    });
    engine.RunFrames(3);
    EXPECT_EQ(seen, (std::vector<UiFrame>{
                        {1, {}, false, false},
                        {2, {"Moon/NormalModeButton"}, true, true},
                        {3, {}, false, false},
                    }));
}

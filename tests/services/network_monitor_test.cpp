/*
 * Checks how the monitor turns reachability and the wifi-only setting into availability, and which
 * message box requests it makes. Tests set static inputs, run a frame so that the component picks
 * them up, then read the static result and the icon's active flag. No dialog is built, so messages
 * are checked through a recorder. Because the inputs and the availability are static, they outlive
 * each engine and are set back at the end.
 */
#include "services/network_monitor.h"

#include "platform/core/engine.h"
#include "platform/io/reachability.h"
#include "platform/ui/button.h"
#include "services/message_box_recorder.h"

#include <gtest/gtest.h>

namespace {

using planet::NetworkMonitor;
using platform::NetworkReachability;
using platform::Reachability;

TEST(NetworkMonitor, AvailabilityFollowsReachabilityAndMode) {
    struct Case {
        NetworkReachability reachability;
        bool wifiOnly;
        bool available;
    };
    // The wifi-only flag changes the outcome on the carrier network alone: a local network is
    // available with or without it, and no network is unavailable either way.
    const Case cases[] = {
        {NetworkReachability::ReachableViaLocalAreaNetwork, true, true},
        {NetworkReachability::ReachableViaLocalAreaNetwork, false, true},
        {NetworkReachability::ReachableViaCarrierDataNetwork, true, false},
        {NetworkReachability::ReachableViaCarrierDataNetwork, false, true},
        {NetworkReachability::NotReachable, false, false},
        {NetworkReachability::NotReachable, true, false},
    };
    platform::Engine engine;
    platform::SceneObject& icon = engine.CreateObject("ConnectionIssue");
    NetworkMonitor& monitor = engine.CreateObject("monitor").AddComponent<NetworkMonitor>();
    // Assigned before the first frame, so the monitor has its icon when it first updates.
    monitor.ConnectionIssueButton = &icon.AddComponent<platform::Button>();
    for (const Case& c : cases) {
        Reachability::Set(c.reachability);
        NetworkMonitor::WifiOnly(c.wifiOnly);
        // Setting the inputs is not enough; availability and the icon are brought up to date
        // during the frame.
        engine.RunFrame();
        EXPECT_EQ(NetworkMonitor::Available(), c.available);
        // The icon follows in the same frame.
        EXPECT_EQ(icon.ActiveSelf(), !c.available);
    }
    // Leaves known values behind for whichever test runs next in this process.
    Reachability::Set(NetworkReachability::ReachableViaLocalAreaNetwork);
    NetworkMonitor::WifiOnly(false);
    NetworkMonitor::Available(false);
}

TEST(NetworkMonitor, ALoadingErrorShowsTheNetworkIssueWithTheErrorRightAfterErrorColon) {
    planet_testing::MessageBoxRecorder recorder;
    NetworkMonitor::ShowNetworkLoadingError("Timeout was reached");
    ASSERT_EQ(recorder.Requests().size(), 1u);
    const auto& request = recorder.Requests()[0];
    EXPECT_EQ(request.title, "Network Issue");
    EXPECT_EQ(request.message,
              "Unable to load data from the Internet.\n\nPlease, check your wifi/mobile connectivity.\n\n"
              "Error:Timeout was reached");
    EXPECT_EQ(request.buttonTexts, (std::array<std::string, 4>{"Ok", "", "", ""}));
    // Ok has no action here, so closing this dialog does not hold back a repeat of the error,
    // unlike the connection dialog below.
    EXPECT_FALSE(request.buttonActions[0]);
    EXPECT_FALSE(request.largeDialog);
    EXPECT_EQ(request.textAnchor, platform::TextAnchor::MiddleCenter);
}

TEST(NetworkMonitor, PressingTheIconExplainsAndOkSuppressesForTheFrame) {
    planet_testing::MessageBoxRecorder recorder;
    platform::Engine engine;
    platform::SceneObject& icon = engine.CreateObject("ConnectionIssueButton");
    platform::Button& button = icon.AddComponent<platform::Button>();
    engine.CreateObject("monitor").AddComponent<NetworkMonitor>().ConnectionIssueButton = &button;
    Reachability::Set(NetworkReachability::NotReachable);
    // This frame shows the icon, and by its end the monitor has hooked the button's click event,
    // so the Invoke below reaches it.
    engine.RunFrame();
    ASSERT_TRUE(icon.ActiveSelf());
    button.OnClick().Invoke();
    ASSERT_EQ(recorder.Requests().size(), 1u);
    const auto& request = recorder.Requests()[0];
    EXPECT_EQ(request.title, "Connection Issue");
    EXPECT_EQ(request.message,
              "Unable to connect to the Internet.\n\nPlease, check your wifi/mobile connectivity.");
    EXPECT_EQ(request.buttonTexts, (std::array<std::string, 4>{"Ok", "", "", ""}));
    // Confirms just that an action is attached; its effect is tested with a real dialog in
    // message_box_test.cpp.
    ASSERT_TRUE(request.buttonActions[0]);
    Reachability::Set(NetworkReachability::ReachableViaLocalAreaNetwork);
    NetworkMonitor::Available(false);
}

}  // namespace

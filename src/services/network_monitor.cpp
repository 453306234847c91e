/*
 * Turns the platform's current reachability into one process-wide flag every frame and mirrors
 * that flag on an optional icon button. OnStart wires the icon's click to the connection dialog.
 * OnUpdate recomputes the flag first and the icon second, so the two agree within the same frame.
 * The dialog functions only build the text and leave it to MessageBox to show or drop the request.
 */
#include "services/network_monitor.h"

#include "platform/core/scene_object.h"
#include "services/message_box.h"
#include "platform/io/reachability.h"
#include "platform/ui/button.h"

namespace planet {

void NetworkMonitor::OnStart() {
    if (platform::Button* button = ConnectionIssueButton.Get()) {
        button->OnClick().AddListener([] { ShowConnectionError(); });
    }
}

void NetworkMonitor::OnUpdate() {
    switch (platform::Reachability::Current()) {
        case platform::NetworkReachability::ReachableViaLocalAreaNetwork:
            available = true;
            break;
        case platform::NetworkReachability::ReachableViaCarrierDataNetwork:
            // With wifiOnly set, a device on mobile data counts as offline and shows the icon.
            available = !wifiOnly;
            break;
        case platform::NetworkReachability::NotReachable:
            available = false;
            break;
    }
    UpdateConnectionIconVisibility();
}

void NetworkMonitor::UpdateConnectionIconVisibility() {
    if (platform::Button* button = ConnectionIssueButton.Get()) {
        platform::SceneObject& icon = button->Owner();
        // Equal values mean the icon is out of step: an active icon while available is true gets
        // SetActive(false). Otherwise the object is left untouched.
        if (icon.ActiveSelf() == available) {
            icon.SetActive(!available);
        }
    }
}

void NetworkMonitor::ShowConnectionError() {
    const std::string nl = "\n";
    MessageBox::ShowMessage(
        "Connection Issue",
        "Unable to connect to the Internet." + nl + nl + "Please, check your wifi/mobile connectivity.", "Ok",
        [] { MessageBox::Ignore(0.0f); }, {}, {}, {}, {}, {}, {}, false, platform::TextAnchor::MiddleCenter);
}

void NetworkMonitor::ShowNetworkLoadingError(const std::string& description) {
    const std::string nl = "\n";
    MessageBox::ShowMessage("Network Issue",
                            "Unable to load data from the Internet." + nl + nl +
                                "Please, check your wifi/mobile connectivity." + nl + nl +
                                "Error:" + description,
                            "Ok", {}, {}, {}, {}, {}, {}, {}, false, platform::TextAnchor::MiddleCenter);
}

}  // namespace planet

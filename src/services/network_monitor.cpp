#include "services/network_monitor.h"

#include "platform/core/scene_object.h"
#include "platform/io/reachability.h"
#include "services/message_box.h"

namespace planet {

void NetworkMonitor::OnUpdate() {
    switch (platform::Reachability::Current()) {
        case platform::NetworkReachability::ReachableViaLocalAreaNetwork:
            available = true;
            break;
        case platform::NetworkReachability::ReachableViaCarrierDataNetwork:
            available = !wifiOnly;
            break;
        case platform::NetworkReachability::NotReachable:
            available = false;
            break;
    }
    UpdateConnectionIconVisibility();
}

void NetworkMonitor::UpdateConnectionIconVisibility() {
    if (platform::SceneObject* icon = ConnectionIssueButton.Get()) {
        if (icon->ActiveSelf() == available) {
            icon->SetActive(!available);
        }
    }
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

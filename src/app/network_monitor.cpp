/*
 * Turns the current reachability into one availability flag on each update, then makes the
 * connection icon the opposite of it.
 */
#include "app/network_monitor.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/io/reachability.h"

namespace planet {

void NetworkMonitor::OnUpdate() {
    switch (platform::Reachability::Current()) {
        case platform::NetworkReachability::ReachableViaLocalAreaNetwork:
            available = true;
            break;
        case platform::NetworkReachability::ReachableViaCarrierDataNetwork:
            // Carrier data counts only while the user has not limited downloads to Wi-Fi.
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
        // Equal values mean the icon is out of date, so SetActive is called only on a change.
        if (icon->ActiveSelf() == available) {
            icon->SetActive(!available);
        }
    }
}

void NetworkMonitor::ShowNetworkLoadingError(const std::string& description) {
    platform::Log::Error("Network loading error: " + description);
}

}  // namespace planet

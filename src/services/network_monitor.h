#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"

#include <string>

namespace platform {
class Button;
}

namespace planet {

// Decides once per frame whether downloads are allowed now: always on Wi-Fi or cable, on mobile data only
// when the user did not choose Wi-Fi only, never without a connection. Both flags are process-wide and
// nothing is stored between runs; Available stays false until a monitor has run one frame.
class NetworkMonitor : public platform::Behaviour {
public:
    static bool WifiOnly() { return wifiOnly; }
    static void WifiOnly(bool value) { wifiOnly = value; }
    static bool Available() { return available; }
    static void Available(bool value) { available = value; }

    // The connection-issue icon, shown exactly while downloads are not allowed; pressing it explains why. May
    // be unset.
    platform::Handle<platform::Button> ConnectionIssueButton;

    void OnStart() override;
    void OnUpdate() override;
    void UpdateConnectionIconVisibility();

    // The dialog behind the icon; its "Ok" suppresses it for the rest of the frame.
    static void ShowConnectionError();
    // A texture download failed: the "Network Issue" message with `description` after "Error:".
    static void ShowNetworkLoadingError(const std::string& description);

private:
    static inline bool wifiOnly = false;
    static inline bool available = false;
};

}  // namespace planet

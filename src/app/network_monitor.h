#pragma once

#include <string>

#include "platform/core/log.h"

namespace planet {

// Whether downloads are allowed now, and the user's download mode. Process-wide; nothing is stored.
// The behaviour that recomputes Available every frame lives here too once the app shell is built.
class NetworkMonitor {
public:
    static bool WifiOnly() { return wifiOnly; }
    static void WifiOnly(bool value) { wifiOnly = value; }
    static bool Available() { return available; }
    static void Available(bool value) { available = value; }
    // A texture download failed. Logged until the "Network Issue" dialog is wired in.
    static void ShowNetworkLoadingError(const std::string& description) {
        platform::Log::Error("Network loading error: " + description);
    }

private:
    static inline bool wifiOnly = false;
    static inline bool available = false;
};

}  // namespace planet

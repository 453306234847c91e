#pragma once

namespace planet {

// Whether downloads are allowed now, and the user's download mode. Process-wide; nothing is stored.
// The behaviour that recomputes Available every frame lives here too once the app shell is built.
class NetworkMonitor {
public:
    static bool WifiOnly() { return wifiOnly; }
    static void WifiOnly(bool value) { wifiOnly = value; }
    static bool Available() { return available; }
    static void Available(bool value) { available = value; }

private:
    static inline bool wifiOnly = false;
    static inline bool available = false;
};

}  // namespace planet

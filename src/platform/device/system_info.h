#pragma once

namespace platform {

// What the device offers. Hosts set it at start; a scripted gyroscope attitude also marks the gyroscope.
class SystemInfo {
public:
    static bool SupportsGyroscope() { return supportsGyroscope; }
    static void SetSupportsGyroscope(bool value) { supportsGyroscope = value; }

private:
    static inline bool supportsGyroscope = false;
};

}  // namespace platform

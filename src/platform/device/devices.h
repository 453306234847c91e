#pragma once

namespace platform {

// The device side as a whole: what hosts, sensors and scripted input set.
class Devices {
public:
    // Back to a fresh start: no input or script, no location fix, no gyroscope (off, no sensor, no
    // reading), compass off, the default screen size and sleep setting, the local network reachable.
    static void Reset();
};

}  // namespace platform

#pragma once

namespace platform {

// The device's compass. Only switched on and off: nothing reads a heading.
class Compass {
public:
    static bool Enabled() { return enabled; }
    static void SetEnabled(bool value) { enabled = value; }

private:
    static inline bool enabled = false;
};

}  // namespace platform

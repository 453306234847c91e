#pragma once

#include <glm/gtc/quaternion.hpp>

namespace platform {

// The phone-in-headset runtime as the navigation code sees it. This build has no runtime yet: it never
// runs and reports no head pose.
class XrRuntime {
public:
    // Whether a loader is initialised and the display subsystem is running.
    static bool IsRunning();
    // Whether XR is part of this build and may be started.
    static bool IsEnabled();
    // The centre-eye orientation; false (and rotation untouched) when there is none.
    static bool CenterEyeRotation(glm::quat& rotation);
};

}  // namespace platform

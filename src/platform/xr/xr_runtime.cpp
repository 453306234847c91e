#include "platform/xr/xr_runtime.h"

namespace platform {

bool XrRuntime::IsRunning() {
    return false;
}

bool XrRuntime::IsEnabled() {
    return false;
}

bool XrRuntime::CenterEyeRotation(glm::quat& /*rotation*/) {
    return false;
}

}  // namespace platform

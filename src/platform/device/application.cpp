#include "platform/device/application.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

// The build may pass its version as PLANET_VERSION="x.y.z".
#ifndef PLANET_VERSION
#define PLANET_VERSION "1.0.0"
#endif

namespace platform {

RuntimePlatform Application::Platform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return RuntimePlatform::IPhone;
#else
    return RuntimePlatform::OSXDesktop;
#endif
#elif defined(_WIN32)
    return RuntimePlatform::WindowsDesktop;
#else
    return RuntimePlatform::LinuxDesktop;
#endif
}

const std::string& Application::Version() {
    static const std::string version = PLANET_VERSION;
    return version;
}

const char* ToString(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::LinuxDesktop:
            return "LinuxDesktop";
        case RuntimePlatform::WindowsDesktop:
            return "WindowsDesktop";
        case RuntimePlatform::OSXDesktop:
            return "OSXDesktop";
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhone:
            return "IPhone";
    }
    return "?";
}

}  // namespace platform

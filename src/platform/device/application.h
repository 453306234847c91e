#pragma once

#include <string>

namespace platform {

enum class RuntimePlatform { LinuxDesktop, WindowsDesktop, OSXDesktop, Android, IPhone };

// The platform identity and the application's version.
class Application {
public:
    // The platform this build runs on.
    static RuntimePlatform Platform();
    static const std::string& Version();
};

const char* ToString(RuntimePlatform platform);

}  // namespace platform

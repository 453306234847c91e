#pragma once

#include <optional>
#include <string>

namespace platform {

enum class RuntimePlatform { LinuxDesktop, WindowsDesktop, OSXDesktop, Android, IPhone };

// The platform identity and the application's version.
class Application {
public:
    // The platform this build runs on.
    static RuntimePlatform Platform();
    // Tests and automation: behave as `platform` (its permission rules, its notices) instead of the build's
    // own; nullopt restores the build's.
    static void SetPlatformOverride(std::optional<RuntimePlatform> platform);
    static const std::string& Version();
};

const char* ToString(RuntimePlatform platform);

}  // namespace platform

#pragma once

#include <string>

namespace platform {

enum class RuntimePlatform { Desktop, Android };

// Process-level facts and the quit request, for behaviours. Quit and its state forward to Engine::Current().
class Application {
public:
    static void Quit(int exitCode = 0);
    static bool IsQuitting();
    static int ExitCode();

    static RuntimePlatform Platform();
    static bool IsAndroid() { return Platform() == RuntimePlatform::Android; }
    // For tests and hosts that stand in for another platform.
    static void SetPlatform(RuntimePlatform platform);

    static const std::string& Version();
    static void SetVersion(std::string version);
};

}  // namespace platform

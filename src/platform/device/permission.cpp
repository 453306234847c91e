/*
 * Answers permission queries from a set of granted names, which is consulted only on Android and
 * changed only by SetAuthorized; a request is merely logged.
 */
#include "platform/device/permission.h"

#include "platform/core/log.h"
#include "platform/device/application.h"

#include <set>

namespace platform {

namespace {

// The transparent comparator lets find take a string_view without building a string.
std::set<std::string, std::less<>>& Granted() {
    static std::set<std::string, std::less<>> granted;
    return granted;
}

}  // namespace

bool Permission::HasUserAuthorizedPermission(std::string_view name) {
    if (Application::Platform() != RuntimePlatform::Android) {
        return true;
    }
    return Granted().find(name) != Granted().end();
}

void Permission::RequestUserPermission(std::string_view name) {
    Log::Debug("permission requested: " + std::string(name));
}

void Permission::SetAuthorized(std::string_view name, bool authorized) {
    if (authorized) {
        Granted().emplace(name);
    } else {
        // Revoking a name that was not granted changes nothing.
        auto it = Granted().find(name);
        if (it != Granted().end()) {
            Granted().erase(it);
        }
    }
}

}  // namespace platform

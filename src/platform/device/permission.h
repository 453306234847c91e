#pragma once

#include <string>
#include <string_view>

namespace platform {

// Android runtime permissions. Off Android every permission counts as granted and a request does nothing.
class Permission {
public:
    static constexpr std::string_view FineLocation = "android.permission.ACCESS_FINE_LOCATION";

    static bool HasUserAuthorizedPermission(std::string_view name);
    // Asks the user; the answer arrives later (or never). Does not wait.
    static void RequestUserPermission(std::string_view name);

    // Host side (Android): the user's answer to a request.
    static void SetAuthorized(std::string_view name, bool authorized);
};

}  // namespace platform

#pragma once

#include <string_view>

namespace platform {

// Calendar time in UTC as seconds since 1970-01-01T00:00Z. The host can fix it (`--time`), so that what
// depends on the date, like the Sun's position, comes out the same in every run. Main thread only.
class UtcClock {
public:
    // The fixed time while one is set, else the system clock.
    static double Now();
    static void SetFixed(double unixSeconds);
    static void ClearFixed();
    static bool IsFixed();

    // Parses "YYYY-MM-DD", "YYYY-MM-DDTHH:MM", "YYYY-MM-DDTHH:MM:SS" with optional fraction, a 'T' or a
    // space between date and time, and an optional zone "Z", "+HH:MM", "-HH:MM", "+HHMM" or "+HH" (none:
    // UTC). False, leaving `unixSeconds` alone, for anything else or an impossible date or time.
    static bool ParseIso8601(std::string_view text, double& unixSeconds);
};

}  // namespace platform

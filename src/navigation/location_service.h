#pragma once

#include "navigation/location.h"
#include "platform/core/behaviour.h"
#include "platform/core/routine.h"

#include <optional>
#include <string>
#include <string_view>

namespace planet {

// The device's GPS position, taken once per run, and the place the user chose last. All state is static and
// shared by every instance; the first instance created starts the one location routine of the process.
class LocationService : public platform::Behaviour {
public:
    static constexpr int MAX_WAIT_SECONDS = 360;

    // The place the user chose last; none until chosen and after ResetLocation.
    static const std::optional<planet::Location>& GetLocation() { return location; }
    static void SetLocation(const std::optional<planet::Location>& value) { location = value; }
    static void ResetLocation() { location.reset(); }

    // On Earth the device fix (none until one exists); on the other planets their default place.
    static std::optional<planet::Location> GetGpsLocation();

    // The location routine's status text while the Earth model is the active one, else "". None while the
    // routine has not started. The view stays valid until the status changes.
    static std::optional<std::string_view> GetStatus();

    // Starts the location routine unless it ran (or runs) already or a fix exists.
    void OnCreate() override;

    // Back to a fresh process: no fix, no choice, no status, routine never started (tests).
    static void ResetState();

private:
    platform::Routine LocationRoutine();

    static inline std::optional<planet::Location> _gps;
    static inline std::optional<planet::Location> location;
    static inline std::optional<std::string> _status;
    static inline std::optional<platform::RoutineHandle> _cor;
};

}  // namespace planet

#pragma once

#include "navigation/i_planet.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace planet {

// The planets by the object name of their planet model, and the current planet. Built on first use, never
// changed afterwards; the planets live for the process. Main thread only.
class Planet {
public:
    using Entry = std::pair<std::string, const IPlanet*>;

    // "Model2_Earth" -> Earth, "Model2_Mars" -> Mars, "Model2_Moon" -> Moon, in this order.
    static const std::vector<Entry>& Planets();
    // The planet under the key, or none.
    static const IPlanet* Find(std::string_view key);

    // Makes the planet under the key current; a name that is not a key changes nothing.
    static void SetCurrentPlanet(std::string_view name);
    // The current planet; Earth becomes current when none has been chosen yet.
    static const IPlanet& GetCurrentPlanet();

    // Back to no current planet, as at the start of the process (tests).
    static void ResetCurrentPlanet() { _currentPlanet = nullptr; }

private:
    static inline const IPlanet* _currentPlanet = nullptr;
};

}  // namespace planet

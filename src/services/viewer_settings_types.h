#pragma once

#include <cstdint>

namespace planet {

// The numeric value is the speed factor of the orbit movement.
enum class PlanetRotationSpeed : std::int32_t { Slow = 1, Normal = 2, Fast = 3 };

// Selects the camera altitude in VR mode.
enum class PlanetOrbitalDistance : std::int32_t { Near = 0, Middle = 1, Far = 2 };

}  // namespace planet

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace planet {

// The kind of a place; it picks the colour of its marker.
enum class LocationType : std::int32_t {
    UserGps = 0,
    CapitalCity = 1,
    City = 2,
    Island = 3,
    SpecialPlace = 4
};

// The enumerator's own name ("CapitalCity").
std::string_view ToString(LocationType type);
// The inverse of ToString; none for any other text.
std::optional<LocationType> ParseLocationType(std::string_view text);

}  // namespace planet

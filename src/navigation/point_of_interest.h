#pragma once

#include "navigation/location.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace planet {

// A named place: fixed, or moving (the device location) when its position comes from a function. Two POIs
// are the same POI exactly when their names are equal, ordinally: equality and hashing look at the name only.
class PointOfInterest {
public:
    using LocationDelegate = std::function<std::optional<planet::Location>()>;

    // A fixed place. Throws std::invalid_argument when the name is empty or white space only.
    PointOfInterest(std::string name, float latitude, float longitude, planet::LocationType locationType);
    // A moving place whose position is the function's result at each access. Throws std::invalid_argument
    // for a blank name or an empty function.
    PointOfInterest(std::string name, LocationDelegate getLocationDelegate);

    const std::string& Name() const { return name; }
    // The function's result for a moving place (none while it has no position), else the fixed location.
    std::optional<planet::Location> Location() const;

    // False for none.
    bool Equals(const PointOfInterest* other) const { return other != nullptr && other->name == name; }
    std::size_t GetHashCode() const { return std::hash<std::string>{}(name); }
    friend bool operator==(const PointOfInterest& a, const PointOfInterest& b) { return a.name == b.name; }

private:
    std::string name;
    LocationDelegate _getLocationDelegate;
    std::optional<planet::Location> _location;
};

}  // namespace planet

template <>
struct std::hash<planet::PointOfInterest> {
    std::size_t operator()(const planet::PointOfInterest& poi) const { return poi.GetHashCode(); }
};

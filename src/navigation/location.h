#pragma once

#include "navigation/location_type.h"

#include <cmath>

namespace planet {

// A latitude and longitude in degrees (north and east positive, the convention of dir(φ, λ)) and the kind
// of place. Immutable; the values are stored as given.
class Location {
public:
    Location(float lat, float lon, planet::LocationType type)
        : latitude(lat), longitude(lon), locationType(type) {}

    float Latitude() const { return latitude; }
    float Longitude() const { return longitude; }
    planet::LocationType LocationType() const { return locationType; }

    // Value equality over all three values; a NaN coordinate equals a NaN coordinate, so a location always
    // equals itself.
    friend bool operator==(const Location& a, const Location& b) {
        return SameValue(a.latitude, b.latitude) && SameValue(a.longitude, b.longitude) &&
               a.locationType == b.locationType;
    }

private:
    static bool SameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

    float latitude;
    float longitude;
    planet::LocationType locationType;
};

}  // namespace planet

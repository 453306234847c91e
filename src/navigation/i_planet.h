#pragma once

#include "navigation/location.h"
#include "navigation/point_of_interest.h"

#include <optional>
#include <string>
#include <vector>

namespace planet {

// A planet the viewer shows: its display name, the name of its default place and its points of interest.
class IPlanet {
public:
    virtual ~IPlanet() = default;

    virtual const std::string& Name() const = 0;
    virtual const std::string& DefaultLocationName() const = 0;
    // The planet's table in table order; the same vector on every call.
    virtual const std::vector<PointOfInterest>& Pois() const = 0;
    // The Location of the first POI named DefaultLocationName; none without such a POI (or, on Earth, while
    // the device has no fix).
    virtual std::optional<Location> GetDefaultLocation() const;
};

}  // namespace planet

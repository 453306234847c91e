#pragma once

#include "navigation/place_table.h"
#include "navigation/tabled_planet.h"

namespace planet {

// Earth: "Current Location" (the device position), then capitals, US and Chinese cities, Diego Garcia and
// the poles, from assets/places/earth.csv, reduced to the first place of each name.
class Earth final : public TabledPlanet {
public:
    Earth() : TabledPlanet(SourceID::Earth) {}

    // Loaded on first use; throws PlaceTableError when the table cannot be read.
    const std::vector<PointOfInterest>& Pois() const override;

    // The table as stored, before the reduction (384 rows).
    static const PlaceTable& Table();

    // Where "Current Location" reads the device position, at each access of its Location: the device
    // location service's GetGpsLocation once that service installs it here. Until then, or after an empty
    // function is set, the place has no position.
    static void SetGpsLocationSource(PointOfInterest::LocationDelegate source);
};

}  // namespace planet

#pragma once

#include "navigation/place_table.h"
#include "navigation/tabled_planet.h"

namespace planet {

// The Moon: landing and impact sites, maria, mountains, Oceanus Procellarum and the paludes, craters and
// basins, from assets/places/moon.csv.
class Moon final : public TabledPlanet {
public:
    Moon() : TabledPlanet(SourceID::Moon) {}

    // Loaded on first use; throws PlaceTableError when the table cannot be read.
    const std::vector<PointOfInterest>& Pois() const override;

    static const PlaceTable& Table();
};

}  // namespace planet

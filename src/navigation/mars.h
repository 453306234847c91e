#pragma once

#include "navigation/place_table.h"
#include "navigation/tabled_planet.h"

namespace planet {

// Mars: landing sites, from assets/places/mars.csv.
class Mars final : public TabledPlanet {
public:
    Mars() : TabledPlanet(SourceID::Mars) {}

    // Loaded on first use; throws PlaceTableError when the table cannot be read.
    const std::vector<PointOfInterest>& Pois() const override;

    static const PlaceTable& Table();
};

}  // namespace planet

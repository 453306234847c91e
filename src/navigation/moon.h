#pragma once

#include "navigation/i_planet.h"
#include "navigation/place_table.h"

namespace planet {

// The Moon: landing and impact sites, maria, mountains, Oceanus Procellarum and the paludes, craters and
// basins, from assets/places/moon.csv.
class Moon final : public IPlanet {
public:
    const std::string& Name() const override;                 // "Moon"
    const std::string& DefaultLocationName() const override;  // "Apollo 11"
    // Loaded on first use; throws PlaceTableError when the table cannot be read.
    const std::vector<PointOfInterest>& Pois() const override;

    static const PlaceTable& Table();
};

}  // namespace planet

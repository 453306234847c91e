#pragma once

#include "navigation/i_planet.h"
#include "navigation/place_table.h"

namespace planet {

// Mars: landing sites, from assets/places/mars.csv.
class Mars final : public IPlanet {
public:
    const std::string& Name() const override;                 // "Mars"
    const std::string& DefaultLocationName() const override;  // "Perseverance & Ingenuity"
    // Loaded on first use; throws PlaceTableError when the table cannot be read.
    const std::vector<PointOfInterest>& Pois() const override;

    static const PlaceTable& Table();
};

}  // namespace planet

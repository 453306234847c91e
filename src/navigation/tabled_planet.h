#pragma once

#include "data/planet_table.h"
#include "navigation/i_planet.h"

#include <string>

namespace planet {

// A planet whose names come from the planet table; the kinds of planet add their places.
class TabledPlanet : public IPlanet {
public:
    explicit TabledPlanet(SourceID id);

    const std::string& Name() const override { return name; }
    const std::string& DefaultLocationName() const override { return defaultLocationName; }
    const PlanetInfo& Info() const { return info; }

private:
    const PlanetInfo& info;
    std::string name;
    std::string defaultLocationName;
};

}  // namespace planet

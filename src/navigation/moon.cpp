#include "navigation/moon.h"

namespace planet {

const std::string& Moon::Name() const {
    static const std::string name = "Moon";
    return name;
}

const std::string& Moon::DefaultLocationName() const {
    static const std::string name = "Apollo 11";
    return name;
}

const PlaceTable& Moon::Table() {
    static const PlaceTable table = PlaceTable::Load("moon.csv");
    return table;
}

const std::vector<PointOfInterest>& Moon::Pois() const {
    static const std::vector<PointOfInterest> pois = Table().ToPois();
    return pois;
}

}  // namespace planet

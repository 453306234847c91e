#include "navigation/mars.h"

namespace planet {

const std::string& Mars::Name() const {
    static const std::string name = "Mars";
    return name;
}

const std::string& Mars::DefaultLocationName() const {
    static const std::string name = "Perseverance & Ingenuity";
    return name;
}

const PlaceTable& Mars::Table() {
    static const PlaceTable table = PlaceTable::Load("mars.csv");
    return table;
}

const std::vector<PointOfInterest>& Mars::Pois() const {
    static const std::vector<PointOfInterest> pois = Table().ToPois();
    return pois;
}

}  // namespace planet

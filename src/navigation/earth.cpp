/*
 * Supplies Earth's places from a table loaded on first use, with the device position coming
 * through a replaceable function. Table and list are built once and shared by all instances.
 */
#include "navigation/earth.h"

#include <utility>

namespace planet {

namespace {

PointOfInterest::LocationDelegate& GpsLocationSource() {
    static PointOfInterest::LocationDelegate source;
    return source;
}

std::optional<Location> GpsLocation() {
    // The source is looked up at each call, so one installed after the list was built still takes
    // effect.
    const PointOfInterest::LocationDelegate& source = GpsLocationSource();
    return source ? source() : std::nullopt;
}

}  // namespace

const PlaceTable& Earth::Table() {
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const PlaceTable table = PlaceTable::Load(PlanetTable::Find(SourceID::Earth)->PlaceFile);
    return table;
}

const std::vector<PointOfInterest>& Earth::Pois() const {
    // Built once: the moving place keeps reading the device position through GpsLocation.
    static const std::vector<PointOfInterest> pois =
        PlaceTable::FirstOfEachName(Table().ToPois(&GpsLocation));
    return pois;
}

void Earth::SetGpsLocationSource(PointOfInterest::LocationDelegate source) {
    GpsLocationSource() = std::move(source);
}

}  // namespace planet

#include "planet-tiles/bake/land_mask.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numbers>
#include <stdexcept>

namespace planet {
namespace {

constexpr double RAD = std::numbers::pi / 180.0;

// Quantised at 0.5 degrees from (-10, -10), delta-encoded: an island 0..10 by 0..10 degrees whose lake
// 4..6 by 4..6 is stored the other way round and joined backwards (~1); polar land south of -80 degrees,
// closed along -85 (the southernmost vertex), as a ring of two arcs.
constexpr const char* TOPOLOGY = R"({
  "type": "Topology",
  "transform": {"scale": [0.5, 0.5], "translate": [-10, -10]},
  "objects": {"land": {"type": "GeometryCollection", "geometries": [
    {"type": "MultiPolygon", "arcs": [[[0], [-2]], [[2, 3]]]}]}},
  "arcs": [
    [[20, 20], [20, 0], [0, 20], [-20, 0], [0, -20]],
    [[28, 28], [0, 4], [4, 0], [0, -4], [-4, 0]],
    [[-340, -140], [720, 0], [0, -10]],
    [[380, -150], [-720, 0], [0, 10]]
  ]
})";

LandMask Fixture() {
    return LandMask::FromTopoJson(nlohmann::json::parse(TOPOLOGY));
}

TEST(LandMask, DecodesIslandsLakesAndPolarLand) {
    const LandMask mask = Fixture();
    struct Case {
        double lat;
        double lon;
        bool land;
    };
    const Case cases[] = {
        {2.0, 2.0, true},                             // on the island
        {9.9, 9.9, true},                             // just inside its corner
        {10.1, 5.0, false},                           // just north of it
        {5.0, 5.0, false},                            // in the lake
        {5.0, 3.9, true},                             // just west of the lake
        {4.1, 5.9, false},                            // inside the lake by its corner
        {5.0, 11.0, false},                           // the sea
        {5.0, -351.0, true},                          // the island, a turn further west
        {-82.0, 100.0, true}, {-89.5, -170.0, true},  // south of the southernmost vertex: the pole's land
        {-70.0, 0.0, false},  {60.0, 179.9, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mask.IsLand(c.lat, c.lon), c.land) << c.lat << ", " << c.lon;
    }
}

TEST(LandMask, RegionsAreWholeOnlyWhereNoCoastCrosses) {
    const LandMask mask = Fixture();
    auto box = [](double latLo, double latHi, double lonLo, double lonHi) {
        return LatLonBox{latLo * RAD, latHi * RAD, lonLo * RAD, lonHi * RAD, false};
    };
    EXPECT_EQ(mask.Over(box(1, 3, 1, 3)), LandMask::Cover::Land);
    EXPECT_EQ(mask.Over(box(4.3, 5.7, 4.3, 5.7)), LandMask::Cover::Water);
    EXPECT_EQ(mask.Over(box(20, 40, 170, 200)), LandMask::Cover::Water);  // across the date line
    EXPECT_EQ(mask.Over(box(3, 5, 3, 5)), LandMask::Cover::Mixed);        // the lake shore
    EXPECT_EQ(mask.Over(box(-20, 20, -20, -5)), LandMask::Cover::Water);
    EXPECT_EQ(mask.Over(box(-5, 5, -5, 5)), LandMask::Cover::Mixed);
    EXPECT_EQ(mask.Over(LatLonBox{-90 * RAD, -87 * RAD, 0, 0, true}), LandMask::Cover::Land);
}

TEST(LandMask, MalformedTopologiesAreRejected) {
    for (const char* text : {
             R"({"type": "FeatureCollection"})",
             R"({"type": "Topology", "arcs": [], "objects": {}})",
             R"({"type": "Topology", "arcs": [[[0, 0], [1, 0]]],
                 "objects": {"land": {"type": "Polygon", "arcs": [[5]]}}})",
             R"({"type": "Topology", "arcs": [[[0, 0], [1, 0]]],
                 "objects": {"land": {"type": "LineString", "arcs": [0]}}})",
         }) {
        EXPECT_THROW(LandMask::FromTopoJson(nlohmann::json::parse(text)), std::runtime_error) << text;
    }
}

}  // namespace
}  // namespace planet

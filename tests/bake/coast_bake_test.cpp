#include "planet-tiles/bake/sector_tile_baker.h"

#include "synthetic_planet.h"

#include "data/sector_key.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>

namespace planet {
namespace {

using testing::MakeRasters;
using testing::MakeSources;
using testing::SmoothPlanet;
using testing::SourceFunctions;

constexpr double DEG = 180.0 / std::numbers::pi;
constexpr double COAST_LON = 10.0;
constexpr int SIZE = 64;
// On side 2 longitude is atan(u) whatever v is, so this sector's coast at 10 degrees east is a straight
// column of its tile, at s = (tan 10deg - 0.125) / 0.125 * 63.
constexpr SectorKey KEY{2, 4, 9, 7};

// Land west of the coast (within 50 degrees of the equator), as a topology without quantisation.
LandMask WestLand() {
    return LandMask::FromTopoJson(nlohmann::json::parse(R"({
      "type": "Topology",
      "objects": {"land": {"type": "Polygon", "arcs": [[0]]}},
      "arcs": [[[-60, -50], [10, -50], [10, 50], [-60, 50], [-60, -50]]]
    })"));
}

double CoastColumn() {
    const glm::dvec2 lo = SectorTileBaker::TexelFacePoint(KEY, SIZE, 0, 0);
    const glm::dvec2 hi = SectorTileBaker::TexelFacePoint(KEY, SIZE, SIZE - 1, 0);
    return (std::tan(COAST_LON / DEG) - lo.x) / (hi.x - lo.x) * (SIZE - 1);
}

int Texel(const SectorTiles& tiles, SectorLayer layer, int s, int t, int k = 0) {
    const int c = SectorTiles::Channels(static_cast<int32_t>(layer));
    const size_t row = static_cast<size_t>(tiles.Size - 1 - t);
    return tiles.Pixels[layer][(row * static_cast<size_t>(tiles.Size) + static_cast<size_t>(s)) *
                                   static_cast<size_t>(c) +
                               static_cast<size_t>(k)];
}

// A coarse planet (5.6 degrees a pixel) whose colour is green land west of the coast and blue sea east of
// it: the image's own coast is a blur many texels wide.
PlanetSources CoarseCoast() {
    SourceFunctions f = SmoothPlanet();
    f.color = [](double, double lon) {
        return lon < COAST_LON ? std::array<uint8_t, 3>{40, 160, 40} : std::array<uint8_t, 3>{20, 40, 200};
    };
    // Ground rising eastwards, under the sea too.
    f.height = [](double, double lon) { return testing::Byte(128 + 8 * lon); };
    PlanetSources sources = MakeSources(MakeRasters(f, 64, 32));
    sources.land = WestLand();
    return sources;
}

TEST(CoastBake, TheGlintMaskFollowsThePolygonsCoastWithinATexel) {
    const PlanetSources sources = CoarseCoast();
    const SectorTileBaker baker(sources, SIZE, SectorTileBaker::AddedDetail::Off);
    SectorTiles tiles;
    baker.Bake(KEY, {true, true, true, true, true}, tiles);
    const double expected = CoastColumn();
    ASSERT_GT(expected, 10.0);
    ASSERT_LT(expected, SIZE - 10.0);
    for (int t = 0; t < SIZE; t += 7) {
        // Where red (the land's share) falls through one half, interpolated between texels.
        double crossing = -1.0;
        for (int s = 0; s + 1 < SIZE; ++s) {
            const int a = Texel(tiles, SectorLayer::Spec, s, t);
            const int b = Texel(tiles, SectorLayer::Spec, s + 1, t);
            if (a >= 128 && b < 128) {
                crossing = s + (a - 127.5) / (a - b);
                break;
            }
        }
        EXPECT_NEAR(crossing, expected, 1.0) << "row " << t;
        EXPECT_EQ(Texel(tiles, SectorLayer::Spec, 0, t), 255) << "row " << t;
        EXPECT_EQ(Texel(tiles, SectorLayer::Spec, SIZE - 1, t), 0) << "row " << t;
    }
}

TEST(CoastBake, TheColourCoastIsRedrawnSharpFromThePolygons) {
    const PlanetSources sources = CoarseCoast();
    const SectorTileBaker baker(sources, SIZE, SectorTileBaker::AddedDetail::Off);
    SectorTiles tiles;
    baker.Bake(KEY, {true, false, false, false, false}, tiles);
    const auto coast = static_cast<int>(std::lround(CoastColumn()));
    for (int t = 0; t < SIZE; t += 9) {
        // Two texels either side of the coast (a fraction of a source pixel) show land and sea as they
        // are, not the image's blend of them.
        EXPECT_GT(Texel(tiles, SectorLayer::Rgb, coast - 2, t, 1), 140) << "row " << t;
        EXPECT_LT(Texel(tiles, SectorLayer::Rgb, coast - 2, t, 2), 70) << "row " << t;
        EXPECT_LT(Texel(tiles, SectorLayer::Rgb, coast + 2, t, 1), 60) << "row " << t;
        EXPECT_GT(Texel(tiles, SectorLayer::Rgb, coast + 2, t, 2), 180) << "row " << t;
    }
}

TEST(CoastBake, WaterTexelsHaveFlatNormalsSoTheCoastGetsNoGlintRim) {
    const PlanetSources sources = CoarseCoast();
    const SectorTileBaker baker(sources, SIZE, SectorTileBaker::AddedDetail::Off);
    SectorTiles tiles;
    baker.Bake(KEY, {false, true, false, false, false}, tiles);
    const auto coast = static_cast<int>(std::lround(CoastColumn()));
    int tiltedLand = 0;
    for (int t = 0; t < SIZE; t += 5) {
        for (int s = coast + 2; s < SIZE; ++s) {
            EXPECT_NEAR(Texel(tiles, SectorLayer::Normal, s, t, 0), 128, 1) << s << "," << t;
            EXPECT_NEAR(Texel(tiles, SectorLayer::Normal, s, t, 1), 128, 1) << s << "," << t;
        }
        tiltedLand += std::abs(Texel(tiles, SectorLayer::Normal, 2, t, 0) - 128) > 2 ? 1 : 0;
    }
    // The relief on land is still there.
    EXPECT_GT(tiltedLand, 5);
}

TEST(CoastBake, WholeSectorsAreFlaggedByThePolygons) {
    const PlanetSources sources = CoarseCoast();
    const SectorTileBaker baker(sources, SIZE);
    auto spec = [&](const SectorKey& key) {
        return baker.Classify(key) & (SectorDataFlags::SpcLand | SectorDataFlags::SpcWatter);
    };
    EXPECT_EQ(spec(KEY), SectorDataFlags::Default);
    EXPECT_EQ(spec(SectorKey{2, 4, 6, 7}), SectorDataFlags::SpcLand);     // 7..14 degrees west
    EXPECT_EQ(spec(SectorKey{2, 4, 11, 7}), SectorDataFlags::SpcWatter);  // 21..27 degrees east
}

}  // namespace
}  // namespace planet

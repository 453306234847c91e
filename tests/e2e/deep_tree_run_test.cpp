// The viewer over a tree four levels deeper than the shipped planets' (maxLod 17: 2.1 M records in the
// headers file), its tiles made on demand by planet-tiles serve from a regional GeoTIFF of 25 m pixels over
// a coarse global base. The planets file says 13 as shipped: the tree decides the depth. The camera comes
// down from 280 km to the deep tree's floor, the view streams to the end, every request names a sector of
// the tree and the deepest level is asked for; the picture at the floor shows stripes a quarter of a
// kilometre wide that only the deepest levels resolve.

#include "bake/geotiff_maker.h"
#include "bake/synthetic_planet.h"
#include "e2e/viewer_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

namespace planet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int DEEP_MAX_LOD = 17;
constexpr double LAT = 15.5;
constexpr double LON = 15.5;
// Stripes along the meridians, alternately dark and light, this wide on the ground; the deepest level's
// texels there are about 90 m, the level above's 180 m.
constexpr double STRIPE_METRES = 250.0;
constexpr double METRES_PER_DEGREE = 6371000.0 * 3.14159265358979323846 / 180.0;
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

double StripeDegrees() {
    return STRIPE_METRES / (METRES_PER_DEGREE * std::cos(LAT * 3.14159265358979323846 / 180.0));
}

// A base on which the records baked from it and the tiles the server makes from the manifest agree on
// every sector's uniform layers: land of a textured colour and rolling relief everywhere, no lights, no
// clouds. Only the colour and normal layers are ever asked for.
testing::SourceFunctions LandEverywhere() {
    testing::SourceFunctions f;
    f.color = [](double lat, double lon) {
        return std::array<uint8_t, 3>{testing::Byte(150 + testing::Grain(lat, lon)),
                                      testing::Byte(130 + testing::Grain(lon, lat)), 80};
    };
    f.height = [](double lat, double lon) {
        return testing::Byte(128 + 50 * std::sin(lat / 9.0) * std::cos(lon / 7.0) + testing::Grain(lat, lon));
    };
    f.water = [](double, double) { return uint8_t{0}; };
    f.night = [](double, double) {
        const platform::Color& dark = SectorFileItem::C_NIG_DEF;
        return std::array<uint8_t, 3>{testing::Byte(dark.r * 255), testing::Byte(dark.g * 255),
                                      testing::Byte(dark.b * 255)};
    };
    f.clouds = [](double, double) { return uint8_t{0}; };
    return f;
}

// Half a degree of longitude by 0.4 of latitude around the place, 25 m pixels: wider than the view at the
// floor (36 by 20 km at 17.5 km).
testing::GeoTiff Stripes() {
    testing::GeoTiff tiff;
    tiff.width = 2144;
    tiff.height = 1776;
    tiff.bands = 3;
    const double west = LON - 0.25;
    const double north = LAT + 0.2;
    tiff.geoTransform = {west, 0.5 / tiff.width, 0.0, north, 0.0, -0.4 / tiff.height};
    tiff.value = [west](double lon, double, int) {
        const auto stripe = static_cast<int64_t>(std::floor((lon - west) / StripeDegrees()));
        return stripe % 2 == 0 ? 30.0 : 225.0;
    };
    return tiff;
}

// Light-to-dark and dark-to-light changes along the picture's middle row, over its middle half, and the
// share of that stretch which is clearly dark or clearly light.
struct RowStripes {
    int changes = 0;
    double clear = 0.0;
};

RowStripes StripesAcrossTheMiddle(const platform::PngImage& picture) {
    RowStripes out;
    const int y = picture.Height / 2;
    const int from = picture.Width / 4;
    const int to = picture.Width * 3 / 4;
    int last = -1;
    int clear = 0;
    for (int x = from; x < to; ++x) {
        const auto at = static_cast<size_t>((y * picture.Width + x) * picture.Channels);
        const int grey = (picture.Pixels[at] + picture.Pixels[at + 1] + picture.Pixels[at + 2]) / 3;
        const int side = grey < 90 ? 0 : grey > 150 ? 1 : -1;
        if (side < 0) {
            continue;
        }
        ++clear;
        if (last >= 0 && side != last) {
            ++out.changes;
        }
        last = side;
    }
    out.clear = static_cast<double>(clear) / (to - from);
    return out;
}

TEST(DeepTreeRun, AtTheFloorOfATreeFourLevelsDeeperTheViewerAsksForAndDrawsItsDeepestLevel) {
    test_support::TempFolder folder{"planetview-deep"};
    const fs::path dir = folder.Path();
    const fs::path base = dir / "base";
    const fs::path sources = dir / "sources";
    fs::create_directories(base);
    fs::create_directories(sources);
    testing::WriteEarthSources(testing::MakeRasters(LandEverywhere(), 512, 256), base.string());
    std::string out;
    ASSERT_EQ(
        e2e_testing::RunCommand(e2e_testing::PLANET_TILES + " bake --planet earth --headers-only --sources " +
                                    base.string() + " --out " + (dir / "tree").string() + " --max-lod " +
                                    std::to_string(DEEP_MAX_LOD),
                                &out),
        0)
        << out;
    EXPECT_NE(out.find("2097150 records, maxLod 17"), std::string::npos) << out;
    // The server makes the tiles from the stripes over the same base the records were baked from.
    testing::WriteGeoTiff((sources / "stripes.tif").string(), Stripes());
    const auto file = [&](const char* name) { return json::array({(base / name).string()}); };
    json manifest = {{"color", json::array({"stripes.tif", (base / "earth-blue-marble.png").string()})},
                     {"height", file("earth-topology.png")},
                     {"water", file("earth-water.png")},
                     {"night", file("earth-night.png")},
                     {"clouds", file("clouds.png")}};
    std::ofstream(sources / "earth.sources.json") << manifest.dump(2);
    fs::copy_file(fs::path(PLANET_SOURCE_DIR) / "assets" / "planets.json", dir / "planets.json");

    e2e_testing::TileServer server(dir / "tree", dir / "serve.log", sources);
    ASSERT_FALSE(server.Url().empty()) << server.Log();
    // The GeoTIFF's windows are set up before the first tile: a few seconds on a busy machine.
    bool ready = false;
    for (int wait = 0; wait < 24 && !ready; ++wait) {
        ready = server.WaitFor("sources ready");
    }
    ASSERT_TRUE(ready) << server.Log();
    // The location fix comes about ten seconds in and the approach ends at 280 km six seconds later; the
    // wheel, over the globe rather than the buttons, then asks for 300 km nearer, and the camera stops at
    // the floor.
    const json events =
        json::array({json{{"frame", 249}, {"mouse", "move"}, {"pos", {WIDTH / 2, HEIGHT / 2}}},
                     json{{"frame", 250}, {"wheel", 3.0}}});
    const e2e_testing::ViewerRun run = e2e_testing::RunScriptedViewer(
        dir, dir / "data", events,
        "--planet Earth --gps " + std::to_string(LAT) + "," + std::to_string(LON) +
            " --time 2026-06-21T11:00:00Z --size " + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) +
            " --fixed-dt 0.1 --frames 300 --until-streamed 240 --server " + server.Url());
    SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.log.find("loading error"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("data mismatch"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("has no record"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("the view finished streaming"), std::string::npos) << run.log;

    // Every request was for a tile of the tree, and the deepest level was among them.
    const std::string log = server.Log();
    const std::regex request(
        R"(GET /earth/[a-z]+/side[0-5]_lod([0-9]+)_x[0-9]+_y[0-9]+\.raw\.jpg\?t=[0-9]+ ([0-9]+))");
    int deepest = 0;
    int requests = 0;
    int deepestRequests = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, request)) {
            ++requests;
            const int level = std::stoi(m[1].str());
            deepest = std::max(deepest, level);
            deepestRequests += level == DEEP_MAX_LOD ? 1 : 0;
            EXPECT_EQ(m[2].str(), "200") << line;
        }
    }
    EXPECT_GT(requests, 50) << log;
    EXPECT_EQ(deepest, DEEP_MAX_LOD) << log;
    // The view at the floor spans at least two of the deepest sectors, each with its colour and normals.
    EXPECT_GE(deepestRequests, 4) << log;
    server.Stop();

    ASSERT_EQ(run.picture.Width, WIDTH);
    if (const char* keep = std::getenv("DEEP_TREE_SHOTS")) {
        fs::copy_file(dir / "data" / "last.png", fs::path(keep) / "deep-tree-floor.png",
                      fs::copy_options::overwrite_existing);
    }
    // At the floor, 17.5 km up with a 60-degree view over 720 rows, a pixel is 28 m of ground: the middle
    // half of the row crosses about 72 stripes, most of it clearly dark or light. Drawn from the level above
    // the deepest, the stripes smear into grey there (about a third stays clear).
    const double metresPerPixel = 2.0 * 17.5e3 * std::tan(30.0 * 3.14159265358979323846 / 180.0) / HEIGHT;
    const double expected = (WIDTH / 2) * metresPerPixel / STRIPE_METRES;
    const RowStripes stripes = StripesAcrossTheMiddle(run.picture);
    EXPECT_NEAR(stripes.changes, expected, expected * 0.15);
    EXPECT_GT(stripes.clear, 0.6);
}

}  // namespace
}  // namespace planet

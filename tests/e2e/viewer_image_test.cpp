// The whole viewer, end to end, judged by its pictures: a small planet whose colours the test chooses is
// baked and served by planet-tiles, planetview flies to a place under the Sun of a chosen time and renders
// headless (EGL; Mesa llvmpipe here), and the screen centre, the point straight below the camera, is
// compared with what lies there.

#include "bake/synthetic_planet.h"
#include "e2e/e2e_support.h"
#include "support/temp_folder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace planet {
namespace {

namespace fs = std::filesystem;
using e2e_testing::HueDistance;
using e2e_testing::Rgb;

// Sectors split by their size in pixels: at this size the tree below the camera reaches level 5, so the
// place is drawn with its level-2 tiles, the deepest the bake makes.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 360;

// Four quadrants of clearly different hue, split at the equator and the prime meridian.
constexpr std::array<uint8_t, 3> NORTH_WEST = {40, 80, 210};   // blue
constexpr std::array<uint8_t, 3> NORTH_EAST = {50, 170, 60};   // green
constexpr std::array<uint8_t, 3> SOUTH_WEST = {200, 50, 40};   // red
constexpr std::array<uint8_t, 3> SOUTH_EAST = {200, 180, 40};  // yellow
constexpr std::array<uint8_t, 3> LIGHTS = {250, 190, 90};      // city glow around the north-west place

struct Place {
    double lat;
    double lon;
};
constexpr Place NW_PLACE = {20.0, -60.0};  // under the lights
constexpr Place SE_PLACE = {-20.0, 60.0};
constexpr Place NE_PLACE = {20.0, 60.0};  // under a cloud patch
// Within 15 degrees of a place (a patch no view at 280 km leaves).
bool Around(const Place& p, double lat, double lon) {
    return std::abs(lat - p.lat) < 15.0 && std::abs(lon - p.lon) < 15.0;
}

testing::SourceFunctions QuadrantPlanet() {
    testing::SourceFunctions f;
    f.color = [](double lat, double lon) {
        if (lat >= 0) {
            return lon < 0 ? NORTH_WEST : NORTH_EAST;
        }
        return lon < 0 ? SOUTH_WEST : SOUTH_EAST;
    };
    // Flat dry land: the normal and specular layers are uniform and drawn with the default textures.
    f.height = [](double, double) { return uint8_t{128}; };
    f.water = [](double, double) { return uint8_t{0}; };
    f.night = [](double lat, double lon) {
        return Around(NW_PLACE, lat, lon) ? LIGHTS : std::array<uint8_t, 3>{0, 0, 0};
    };
    f.clouds = [](double lat, double lon) { return Around(NE_PLACE, lat, lon) ? uint8_t{230} : uint8_t{0}; };
    return f;
}

double HueOf(const std::array<uint8_t, 3>& c) {
    return Rgb{static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2])}.Hue();
}

// At the March equinox the subsolar point lies on the equator, at about 58 W at 16:00 UTC and 62 E at
// 08:00; at 04:00 it is near 122 E, and 60 W is at midnight.
constexpr const char* SUN_OVER_WEST = "2024-03-20T16:00:00Z";
constexpr const char* SUN_OVER_EAST = "2024-03-20T08:00:00Z";
constexpr const char* NIGHT_IN_WEST = "2024-03-20T04:00:00Z";

// The location fix arrives about ten seconds in and the approach lasts six more, so the view settles near
// frame 85; the frames after it are the margin for the last tiles on a slow machine.
constexpr int FRAMES = 125;
constexpr double FIXED_DT = 0.2;

struct ViewOptions {
    bool clouds = true;
    bool seed = false;  // start from the seed file with the top levels' data blocks, not the headers file
    int frames = FRAMES;
    std::string extra;  // more planetview options
};

struct ViewerRun {
    int code = -1;
    platform::PngImage image;
    std::string log;
    fs::path data;
};

class ViewerImage : public ::testing::Test {
protected:
    // One baked tree and one server for every test (about a second, most of it the bake).
    static void SetUpTestSuite() {
        folder = std::make_unique<test_support::TempFolder>("planetview-image");
        dir = folder->Path();
        fs::create_directories(dir / "sources");
        testing::WriteEarthSources(testing::MakeRasters(QuadrantPlanet(), 256, 128),
                                   (dir / "sources").string());
        std::string out;
        ASSERT_EQ(
            e2e_testing::RunCommand(e2e_testing::PLANET_TILES + " bake --planet earth --sources " +
                                        (dir / "sources").string() + " --out " + (dir / "tree").string() +
                                        " --max-lod 10 --tile-size 64 --seed-levels 2",
                                    &out),
            0)
            << out;
        server = std::make_unique<e2e_testing::TileServer>(dir / "tree", dir / "serve.log");
        ASSERT_FALSE(server->Url().empty()) << server->Log();
        WritePlanets(dir / "planets.json", false);
        WritePlanets(dir / "planets-no-clouds.json", true);
    }
    static void TearDownTestSuite() {
        server.reset();
        folder.reset();
    }

    // The shipped planets file, the cloud layer's look included, with Earth's deepest level cut to the
    // bake's.
    static void WritePlanets(const fs::path& path, bool ignoreClouds) {
        nlohmann::json planets = nlohmann::json::parse(
            e2e_testing::ReadText(fs::path(PLANET_SOURCE_DIR) / "assets" / "planets.json"));
        planets["Model2_Earth"]["maxLod"] = 10;
        planets["Model2_Earth"]["ignoreClouds"] = ignoreClouds;
        std::ofstream(path) << planets.dump(2);
    }

    // planetview over Earth with the fix at `place`, in a fresh data folder whose cache file starts as the
    // baked headers file or seed file (so the seed in the work tree's streaming assets plays no part).
    static ViewerRun View(const std::string& name, const Place& place, const char* time,
                          const ViewOptions& options = {}) {
        ViewerRun run;
        run.data = dir / name;
        fs::remove_all(run.data);
        fs::create_directories(run.data);
        fs::copy_file(dir / "tree" / "earth" / (options.seed ? "Earth.seed.cache" : "Earth.cache"),
                      run.data / "Earth.cache");
        const fs::path shot = run.data / "shot.png";
        char gps[64];
        std::snprintf(gps, sizeof gps, "%g,%g", place.lat, place.lon);
        run.code = e2e_testing::RunCommand(
            e2e_testing::PLANETVIEW + " --headless --planet Earth --server " + server->Url() + " --config " +
            (dir / (options.clouds ? "planets.json" : "planets-no-clouds.json")).string() + " --gps " + gps +
            " --time " + time + " --frames " + std::to_string(options.frames) + " --fixed-dt " +
            std::to_string(FIXED_DT) + " --size " + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) +
            " --data-dir " + run.data.string() + " --screenshot " + shot.string() + " " + options.extra);
        run.log = e2e_testing::ReadText(run.data / "planetview.log");
        if (run.code == 0) {
            run.image = platform::ReadPng(shot.string());
        }
        return run;
    }

    static bool NoGl(const ViewerRun& run) {
        return run.code == 1 && run.log.find("no headless GL context") != std::string::npos;
    }

    static Rgb Centre(const ViewerRun& run) {
        return e2e_testing::MeanColor(run.image, WIDTH / 2, HEIGHT / 2, 2);
    }

    // The data blocks the run appended to its cache file: one per sector whose tiles it downloaded.
    static int DataBlocks(const ViewerRun& run) {
        std::string out;
        e2e_testing::RunCommand(e2e_testing::PLANET_TILES + " inspect " + (run.data / "Earth.cache").string(),
                                &out);
        const size_t at = out.find("data blocks: ");
        return at == std::string::npos ? -1 : std::stoi(out.substr(at + 13));
    }

    static std::unique_ptr<test_support::TempFolder> folder;
    static fs::path dir;
    static std::unique_ptr<e2e_testing::TileServer> server;
};

std::unique_ptr<test_support::TempFolder> ViewerImage::folder;
fs::path ViewerImage::dir;
std::unique_ptr<e2e_testing::TileServer> ViewerImage::server;

std::string Describe(const Rgb& c) {
    return "rgb " + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

// Runs View into `run`; skips the test where EGL cannot make a context, fails it on any other error.
#define VIEW_OR_SKIP(run, ...)                                                     \
    const ViewerRun run = View(__VA_ARGS__);                                       \
    if (NoGl(run)) {                                                               \
        GTEST_SKIP() << "EGL cannot make a headless GL context here: " << run.log; \
    }                                                                              \
    ASSERT_EQ(run.code, 0) << run.log;                                             \
    ASSERT_EQ(run.image.Width, WIDTH);                                             \
    ASSERT_EQ(run.image.Height, HEIGHT)

TEST_F(ViewerImage, DaySideCentreHasTheHueOfTheGroundBelow) {
    struct Case {
        const char* name;
        Place place;
        const char* time;
        std::array<uint8_t, 3> ground;
    };
    // Two opposite quadrants: a mirrored latitude or longitude shows the wrong one.
    const Case cases[] = {
        {"north-west", NW_PLACE, SUN_OVER_WEST, NORTH_WEST},
        {"south-east", SE_PLACE, SUN_OVER_EAST, SOUTH_EAST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VIEW_OR_SKIP(run, c.name, c.place, c.time);
        const Rgb centre = Centre(run);
        EXPECT_LT(HueDistance(centre.Hue(), HueOf(c.ground)), 20.0) << Describe(centre);
        EXPECT_GT(centre.Saturation(), 0.5) << Describe(centre);
        EXPECT_GT(centre.Brightness(), 60.0) << Describe(centre);
        // The roots and the sectors on the way down to the place's level-2 tiles.
        EXPECT_GT(DataBlocks(run), 6);
    }
}

TEST_F(ViewerImage, NightSideCentreShowsTheLightsNotTheGround) {
    VIEW_OR_SKIP(run, "night", NW_PLACE, NIGHT_IN_WEST);
    const Rgb centre = Centre(run);
    EXPECT_LT(HueDistance(centre.Hue(), HueOf(LIGHTS)), 20.0) << Describe(centre);
    EXPECT_GT(HueDistance(centre.Hue(), HueOf(NORTH_WEST)), 90.0) << Describe(centre);
    EXPECT_GT(centre.Brightness(), 60.0) << Describe(centre);
}

TEST_F(ViewerImage, CloudsOverThePlaceMakeItBrighter) {
    ViewOptions noClouds;
    noClouds.clouds = false;
    VIEW_OR_SKIP(clear, "no-clouds", NE_PLACE, SUN_OVER_EAST, noClouds);
    VIEW_OR_SKIP(cloudy, "clouds", NE_PLACE, SUN_OVER_EAST);
    const Rgb ground = Centre(clear);
    const Rgb covered = Centre(cloudy);
    EXPECT_LT(HueDistance(ground.Hue(), HueOf(NORTH_EAST)), 20.0) << Describe(ground);
    EXPECT_GT(covered.Brightness(), ground.Brightness() + 40.0)
        << Describe(covered) << " over " << Describe(ground);
    EXPECT_LT(covered.Saturation(), ground.Saturation() - 0.2)
        << Describe(covered) << " over " << Describe(ground);
}

// Without a gyroscope the gaze points straight down and a swipe moves nothing. With the phone tilted 60
// degrees towards north, a swipe moves the place north along the gaze, across the equator; looking straight
// down again stops the movement with the new place at the screen centre.
TEST_F(ViewerImage, ASwipeAlongATiltedGazeMovesThePlace) {
    const fs::path input = dir / "swipe.json";
    std::ofstream(input) << R"({"events": [
        {"frame": 90, "gyro": [0.5, 0.0, 0.0, 0.8660254], "comment": "after the approach"},
        {"frame": 91, "drag": {"from": [320, 324], "to": [320, 36], "frames": 10}},
        {"frame": 150, "gyro": [0.0, 0.0, 0.0, 1.0]}
    ]})";
    const Place start = {-5.0, 60.0};  // in the yellow south-east, five degrees from the green north-east
    ViewOptions options;
    options.clouds = false;
    options.frames = 175;
    options.extra = "--input " + input.string();
    VIEW_OR_SKIP(run, "swipe", start, SUN_OVER_EAST, options);
    const Rgb centre = Centre(run);
    EXPECT_LT(HueDistance(centre.Hue(), HueOf(NORTH_EAST)), 20.0) << Describe(centre);
}

TEST_F(ViewerImage, AnOfflineFirstStartShowsTheSeedsTexturesOrTheDefaultColours) {
    ViewOptions offline;
    offline.clouds = false;
    offline.extra = "--network none";
    ViewOptions seeded = offline;
    seeded.seed = true;
    VIEW_OR_SKIP(withSeed, "offline-seed", SE_PLACE, SUN_OVER_EAST, seeded);
    VIEW_OR_SKIP(headersOnly, "offline-headers", SE_PLACE, SUN_OVER_EAST, offline);

    // The seed carries every level the bake makes: the ground below, and nothing was downloaded.
    const Rgb ground = Centre(withSeed);
    EXPECT_LT(HueDistance(ground.Hue(), HueOf(SOUTH_EAST)), 20.0) << Describe(ground);
    EXPECT_GT(ground.Brightness(), 60.0) << Describe(ground);
    EXPECT_EQ(DataBlocks(withSeed), 6 * (1 + 4 + 16));
    // Without data the globe is drawn in the planet's default ocean colour, glinting under the Sun, not
    // left a hole that only the atmosphere's haze tints (about rgb 33 55 87 here).
    const Rgb ocean = Centre(headersOnly);
    const Rgb defaultOcean{30.0, 59.0, 117.0};
    EXPECT_LT(HueDistance(ocean.Hue(), defaultOcean.Hue()), 25.0) << Describe(ocean);
    EXPECT_GT(ocean.Brightness(), 80.0) << Describe(ocean);
    EXPECT_EQ(DataBlocks(headersOnly), 0);
}

TEST_F(ViewerImage, TwoRunsGiveTheSamePicture) {
    VIEW_OR_SKIP(first, "first", NW_PLACE, SUN_OVER_WEST);
    VIEW_OR_SKIP(second, "second", NW_PLACE, SUN_OVER_WEST);
    EXPECT_TRUE(first.image.Pixels == second.image.Pixels);
}

}  // namespace
}  // namespace planet

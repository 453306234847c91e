// A viewer killed at random moments while it streams: after every kill the cache file inspects consistent
// and the next start goes on from it, and a last run to its end exits cleanly.

#include "bake/synthetic_planet.h"
#include "e2e/e2e_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace planet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::uintmax_t StoredSize(const fs::path& data) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(data / "Earth.cache", error);
    return error ? 0 : size;
}

TEST(ViewerCrash, KilledWhileStreamingTheCacheFileStaysConsistentAndTheNextStartGoesOn) {
    const fs::path dir = fs::temp_directory_path() / ("planetview-crash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sources");
    testing::WriteEarthSources(testing::MakeRasters(testing::SmoothPlanet(), 128, 64),
                               (dir / "sources").string());
    std::string out;
    ASSERT_EQ(e2e_testing::RunCommand(e2e_testing::PLANET_TILES + " bake --planet earth --sources " +
                                          (dir / "sources").string() + " --out " + (dir / "tree").string() +
                                          " --max-lod 10 --tile-size 32",
                                      &out),
              0)
        << out;
    json planets =
        json::parse(e2e_testing::ReadText(fs::path(PLANET_SOURCE_DIR) / "assets" / "planets.json"));
    planets["Model2_Earth"]["maxLod"] = 10;
    std::ofstream(dir / "planets.json") << planets.dump(2);
    const fs::path data = dir / "data";
    fs::create_directories(data);
    e2e_testing::TileServer server(dir / "tree", dir / "serve.log");
    ASSERT_FALSE(server.Url().empty()) << server.Log();
    const std::vector<std::string> viewer = {e2e_testing::PLANETVIEW,
                                             "--headless",
                                             "--size",
                                             "320x180",
                                             "--fixed-dt",
                                             "0.05",
                                             "--planet",
                                             "Earth",
                                             "--gps",
                                             "45,7",
                                             "--server",
                                             server.Url(),
                                             "--config",
                                             (dir / "planets.json").string(),
                                             "--data-dir",
                                             data.string()};
    const std::string inspect = e2e_testing::PLANET_TILES + " inspect " + (data / "Earth.cache").string();

    const std::uintmax_t headersSize = fs::file_size(dir / "tree" / "earth" / "Earth.cache");
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> delayMs(30, 700);
    int killed = 0;
    std::uintmax_t lastSize = 0;
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> argv = viewer;
        argv.insert(argv.end(), {"--frames", "100000"});
        e2e_testing::BackgroundProgram program(argv, dir / ("run" + std::to_string(run) + ".log"));
        // On a loaded machine a start can take longer than every random delay: every fifth run waits for
        // one more stored tile first, so the kills also land on a file that is growing.
        if (run % 5 == 4) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < deadline &&
                   StoredSize(data) <= std::max(lastSize, headersSize)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        killed += program.Kill() ? 1 : 0;
        if (!fs::exists(data / "Earth.cache")) {
            continue;
        }
        std::string report;
        ASSERT_EQ(e2e_testing::RunCommand(inspect, &report), 0) << report;
        // Nothing stored is lost: the file only grows from kill to kill.
        const std::uintmax_t size = fs::file_size(data / "Earth.cache");
        EXPECT_GE(size, lastSize);
        lastSize = size;
    }
    EXPECT_GE(killed, 20) << "the viewer ended by itself before it could be killed";
    ASSERT_GT(lastSize, 0u) << "the headers file never arrived";
    EXPECT_GT(lastSize, headersSize) << "no tile was ever stored";

    // A last start runs to its end and exits cleanly.
    std::string command;
    for (const std::string& arg : viewer) {
        command += arg + " ";
    }
    std::string log;
    EXPECT_EQ(e2e_testing::RunCommand(command + "--frames 40", &log), 0) << log;
    std::string report;
    EXPECT_EQ(e2e_testing::RunCommand(inspect, &report), 0) << report;
    EXPECT_FALSE(fs::exists(data / "Earth.cache.damaged"));
    server.Stop();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace planet

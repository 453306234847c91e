#pragma once

// One scripted planetview run for the end-to-end tests of the startup, the place list and VR mode: a baked
// synthetic Earth, a fresh data folder seeded with its cache file, and what the run left behind.

#include "bake/synthetic_planet.h"
#include "e2e/e2e_support.h"
#include "platform/io/png_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace planet::e2e_testing {

// Bakes Earth from `f` (sources of `width` x `height`) into `dir`/tree down to `maxLod`, and writes
// `dir`/planets.json: the shipped planets with Earth's deepest level set to it. Fails the test on an error.
inline void BakeEarth(const fs::path& dir, const testing::SourceFunctions& f, int width, int height,
                      int maxLod, int tileSize) {
    fs::create_directories(dir / "sources");
    testing::WriteEarthSources(testing::MakeRasters(f, width, height), (dir / "sources").string());
    std::string out;
    ASSERT_EQ(RunCommand(PLANET_TILES + " bake --planet earth --sources " + (dir / "sources").string() +
                             " --out " + (dir / "tree").string() + " --max-lod " + std::to_string(maxLod) +
                             " --tile-size " + std::to_string(tileSize),
                         &out),
              0)
        << out;
    nlohmann::json planets =
        nlohmann::json::parse(ReadText(fs::path(PLANET_SOURCE_DIR) / "assets" / "planets.json"));
    planets["Model2_Earth"]["maxLod"] = maxLod;
    std::ofstream(dir / "planets.json") << planets.dump(2);
}

// What a run left: its exit code, the texts of its reports, its UI at exit, its log and its last frame.
struct ViewerRun {
    int code = -1;
    std::vector<std::string> reports;
    nlohmann::json ui;
    std::string log;
    platform::PngImage picture;  // empty without a screenshot

    // EGL could make no headless GL context on this machine: the viewer says so and exits 1.
    bool NoGl() const { return code == 1 && log.find("no headless GL context") != std::string::npos; }
    // The first UI node of that name is shown at exit.
    bool Shown(const std::string& name) const {
        const nlohmann::json* node = FindNode(ui, name);
        return node != nullptr && (*node)["shown"].get<bool>();
    }
};

// planetview headless in the fresh data folder `data`, seeded with the baked Earth cache file of `dir`, with
// scripted `events` and the planets file of `dir`; `args` gives the size, step, frames, server and the rest,
// `environment` goes before the command.
inline ViewerRun RunScriptedViewer(const fs::path& dir, const fs::path& data, const nlohmann::json& events,
                                   const std::string& args, const std::string& environment = "") {
    fs::remove_all(data);
    fs::create_directories(data);
    fs::copy_file(dir / "tree" / "earth" / "Earth.cache", data / "Earth.cache");
    std::ofstream(data / "input.json") << nlohmann::json{{"events", events}}.dump(2);
    ViewerRun run;
    run.code =
        RunViewer("--headless --config " + (dir / "planets.json").string() + " --data-dir " + data.string() +
                      " --report-file " + (data / "reports.jsonl").string() + " --dump-ui " +
                      (data / "ui.json").string() + " --screenshot " + (data / "last.png").string() +
                      " --input " + (data / "input.json").string() + " " + args,
                  environment);
    run.log = ReadText(data / "planetview.log");
    std::ifstream reports(data / "reports.jsonl");
    for (std::string line; std::getline(reports, line);) {
        run.reports.push_back(nlohmann::json::parse(line).at("text").get<std::string>());
    }
    const std::string ui = ReadText(data / "ui.json");
    run.ui = ui.empty() ? nlohmann::json() : nlohmann::json::parse(ui);
    if (fs::exists(data / "last.png")) {
        run.picture = platform::ReadPng((data / "last.png").string());
    }
    return run;
}

}  // namespace planet::e2e_testing

#define SKIP_WITHOUT_GL(run)                                                         \
    if ((run).NoGl()) {                                                              \
        GTEST_SKIP() << "EGL cannot make a headless GL context here: " << (run).log; \
    }

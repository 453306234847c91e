// The application's first minute, end to end: planetview headless from the "Startup" scene, the
// download-mode dialog answered by scripted clicks, judged by its reports, its UI at exit and the requests
// the tile server saw.

#include "bake/synthetic_planet.h"
#include "e2e/e2e_support.h"
#include "e2e/viewer_run.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace planet {
namespace {

namespace fs = std::filesystem;
using e2e_testing::Click;
using e2e_testing::FindNode;
using nlohmann::json;

// A run and the tile requests its server saw.
struct StartRun : e2e_testing::ViewerRun {
    // Filled by View once the server has stopped; a run that asked for no tiles leaves it at 0.
    int tileRequests = 0;
};

// The baked tile tree is made once and shared by the whole suite, while each View call starts its
// own server and viewer. A test can therefore count requests without seeing those of another,
// provided its run name is unique: the name picks both the data folder and the server's log.
class StartupRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's folder.
        // The removal that follows clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("planetview-startup-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        testing::SourceFunctions f = testing::SmoothPlanet();
        // One flat colour is enough, since the tests here judge reports, UI, logs and requests and
        // never look at the picture.
        f.color = [](double, double) { return std::array<uint8_t, 3>{60, 120, 200}; };
        e2e_testing::BakeEarth(dir, f, 128, 64, 9, 32);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    // planetview from the start, with scripted `events`, against a fresh server and data folder.
    StartRun View(const std::string& name, const json& events, const std::string& extra, int frames = 40) {
        const fs::path data = dir / name;
        fs::create_directories(dir / "logs");
        e2e_testing::TileServer server(dir / "tree", dir / "logs" / (name + "-serve.log"));
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and won't
        // compile in a function that returns a StartRun. After a failure here the viewer is still
        // run, with an empty server address.
        EXPECT_FALSE(server.Url().empty()) << server.Log();
        StartRun run;
        // Assigning through the base reference fills the inherited fields and leaves tileRequests
        // alone.
        static_cast<e2e_testing::ViewerRun&>(run) = e2e_testing::RunScriptedViewer(
            dir, data, events,
            "--size 640x360 --fixed-dt 0.1 --frames " + std::to_string(frames) + " --server " + server.Url() +
                " " + extra);
        // Stopping comes before reading the log, so that the count is taken when no more requests
        // can arrive.
        server.Stop();
        const std::string served = server.Log();
        // Counts occurrences of the suffix in the log text, not distinct tiles: a tile logged
        // twice adds two. Searching on from at + 1 moves past the match just counted, and an empty
        // log ends the loop at once.
        for (size_t at = served.find(".raw.jpg"); at != std::string::npos;
             at = served.find(".raw.jpg", at + 1)) {
            ++run.tileRequests;
        }
        return run;
    }

    static fs::path dir;
};

fs::path StartupRun::dir;

// No planet is chosen, so the reports stop at "Loading application" and the planet menu is still
// up when the 40 frames (4 s at 0.1 s each) are over.
TEST_F(StartupRun, WifiAndMobileOpensThePlanetSceneWithItsCanvasesSet) {
    const StartRun run = View("wifi-and-mobile", json::array({Click(3, "DefaultButton")}), "");
    SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.reports, (std::vector<std::string>{"Wifi and mobile mode", "Loading application"}));
    ASSERT_FALSE(run.ui.is_null()) << run.log;
    struct Expected {
        const char* name;
        bool active;
    };
    const Expected canvases[] = {
        {"SelectObjectMenu", true},
        {"LocationInfo", true},
        {"MovementCanvas", true},
        {"ConnectionIssue", true},
        // Shown by the scene's start; the camera hides the menu button while the planet menu is up.
        {"BurgerMenu", false},
        {"ControlsWithoutButtonMenu", false},
        {"PoiList", false},
        {"VrOptions", false},
        // Shown by the scene's start, then hidden by its own dialog as it registered.
        {"MessageBox", false},
    };
    for (const Expected& e : canvases) {
        const json* node = FindNode(run.ui, e.name);
        ASSERT_NE(node, nullptr) << e.name;
        EXPECT_EQ((*node)["active"].get<bool>(), e.active) << e.name;
    }
    // The planet menu lists the planets in registry order.
    const json* content = FindNode(run.ui, "ContentPanel");
    ASSERT_NE(content, nullptr);
    std::vector<std::string> items;
    for (const json& child : (*content)["children"]) {
        items.push_back(child["name"].get<std::string>());
    }
    // Comparing whole vectors checks order and count too: an added planet fails here until it is
    // listed.
    EXPECT_EQ(items, (std::vector<std::string>{"Earth", "Mars", "Moon"}));
}

TEST_F(StartupRun, WifiOnlyOnMobileDataRequestsNoTile) {
    struct Case {
        const char* button;
        std::vector<std::string> reports;
        bool downloads;
    };
    // Reports are compared exactly, so the first case expects two separate entries that differ
    // only in the capital of "Only".
    const Case cases[] = {
        {"SecondButton",
         {"Wifi-only mode", "Wifi-Only mode", "Loading application", "Normal mode started for planet Earth"},
         false},
        // The same run with mobile data allowed shows that the test sees the requests.
        {"DefaultButton",
         {"Wifi and mobile mode", "Loading application", "Normal mode started for planet Earth"},
         true},
    };
    for (const Case& c : cases) {
        // The dialog is answered at frame 3, before the click at frame 8 on the planet's entry in
        // the menu. Both cases use the same network, fix and 60 frames, leaving the button as the
        // only difference.
        const StartRun run = View(std::string("mobile-") + c.button,
                                  json::array({Click(3, c.button), Click(8, "Earth/NormalModeButton")}),
                                  "--network mobile --gps 10,20", 60);
        SKIP_WITHOUT_GL(run);
        ASSERT_EQ(run.code, 0) << run.log;
        EXPECT_EQ(run.reports, c.reports) << c.button;
        // Only whether tiles were requested matters, not how many: 0 requests gives false, 12
        // would give true.
        EXPECT_EQ(run.tileRequests > 0, c.downloads) << c.button << ": " << run.tileRequests << " requests";
    }
}

TEST_F(StartupRun, DontDownloadEndsWithExitCodeOneAfterItsReport) {
    const StartRun run = View("dont-download", json::array({Click(3, "ThirdButton")}), "");
    SKIP_WITHOUT_GL(run);
    EXPECT_EQ(run.code, 1) << run.log;
    EXPECT_EQ(run.reports, std::vector<std::string>{"Don't download data - app quit"});
    EXPECT_EQ(run.tileRequests, 0);
}

// With no scripted events, the option alone has to produce the reports that clicking DefaultButton
// and then a planet gives, and leave the menu closed.
TEST_F(StartupRun, PlanetOptionAnswersTheDialogAndOpensThePlanetThroughTheMenu) {
    const StartRun run = View("planet-option", json::array(), "--planet Moon");
    SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.reports, (std::vector<std::string>{"Wifi and mobile mode", "Loading application",
                                                     "Normal mode started for planet Moon"}));
    const json* menu = FindNode(run.ui, "SelectObjectMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE((*menu)["active"].get<bool>());
}

// The missing button is clicked one frame before the real one, so the usual reports prove that
// later events are still carried out.
TEST_F(StartupRun, AClickOnNothingShownIsLoggedAndTheRunGoesOn) {
    const StartRun run =
        View("missing-click", json::array({Click(2, "NoSuchButton"), Click(3, "DefaultButton")}), "");
    SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("NoSuchButton"), std::string::npos) << run.log;
    EXPECT_EQ(run.reports, (std::vector<std::string>{"Wifi and mobile mode", "Loading application"}));
}

}  // namespace
}  // namespace planet

namespace planet {
namespace {

// Builds an event such as {"frame": 12, "key": "Escape"}; nlohmann makes an object of the braces
// because each inner pair starts with a string.
json Key(int frame, const std::string& key) {
    return {{"frame", frame}, {"key", key}};
}

TEST_F(StartupRun, TheMenuShowsThePlanetsWithTheirNamesAndTheVersion) {
    const StartRun run = View("menu", json::array({Click(3, "DefaultButton")}), "");
    SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.code, 0) << run.log;
    std::vector<std::string> titles;
    const json* content = FindNode(run.ui, "ContentPanel");
    ASSERT_NE(content, nullptr);
    for (const json& item : (*content)["children"]) {
        // Searched within the entry, not the whole UI, so that each planet yields its own title.
        const json* name = FindNode(item, "PlanetName");
        ASSERT_NE(name, nullptr);
        titles.push_back((*name)["text"].get<std::string>());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"EARTH", "MARS", "MOON"}));
    const json* version = FindNode(run.ui, "Version");
    ASSERT_NE(version, nullptr);
    // Only the leading letter is compared, so a new version number doesn't break the test. An
    // empty text gives an empty substr and fails the comparison without throwing.
    EXPECT_EQ((*version)["text"].get<std::string>().substr(0, 1), "v");
}

TEST_F(StartupRun, TheMenuKeyTwiceAsksTheExitQuestionAndYesEndsWithZero) {
    // Here DefaultButton belongs to the exit question, which must be open by frame 18. The log is
    // expected to give 19 frames, one more than the number of the click's frame.
    const StartRun run =
        View("exit", json::array({Key(12, "Escape"), Key(15, "Escape"), Click(18, "DefaultButton")}),
             "--planet Earth", 60);
    SKIP_WITHOUT_GL(run);
    EXPECT_EQ(run.code, 0) << run.log;
    // The run ended at the press, long before its 60 frames.
    EXPECT_NE(run.log.find("stopped after 19 frames, exit code 0"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("MessageBox: APPLICATION EXIT"), std::string::npos) << run.log;
}

TEST_F(StartupRun, WithoutANetworkTheIconIsShownAndExplainsItself) {
    const StartRun run = View("offline", json::array({Click(20, "ConnectionIssueButton")}),
                              "--planet Earth --network none", 30);
    SKIP_WITHOUT_GL(run);
    ASSERT_EQ(run.code, 0) << run.log;
    const json* dialog = FindNode(run.ui, "MessageBox");
    ASSERT_NE(dialog, nullptr);
    // Finding the node isn't enough: a closed MessageBox is also in the UI, as the first test
    // shows, with active set to false.
    EXPECT_TRUE((*dialog)["active"].get<bool>());
    const json* title = FindNode(*dialog, "TitleText");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ((*title)["text"], "Connection Issue");
    const json* icon = FindNode(run.ui, "ConnectionIssueButton");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE((*icon)["shown"].get<bool>());
}

}  // namespace
}  // namespace planet

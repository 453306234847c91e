// The place list end to end: planetview headless opens a planet through the menu, a scripted click opens
// the list, scripted text searches it and a click chooses an entry; judged by the UI at exit, the reports
// and the picture below the camera.

#include "bake/synthetic_planet.h"
#include "e2e/e2e_support.h"
#include "e2e/viewer_run.h"
#include "support/temp_folder.h"

#include <nlohmann/json.hpp>
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace planet {
namespace {

namespace fs = std::filesystem;
using e2e_testing::Click;
using e2e_testing::FindNode;
using e2e_testing::HueDistance;
using e2e_testing::Rgb;
using nlohmann::json;

constexpr int WIDTH = 640;
constexpr int HEIGHT = 360;

// A red patch around London on a blue planet: the spin along the equator never passes it.
constexpr std::array<uint8_t, 3> PATCH = {210, 50, 40};
constexpr std::array<uint8_t, 3> GROUND = {40, 80, 210};
constexpr double LONDON_LAT = 51.5;
constexpr double LONDON_LON = -0.083333;

testing::SourceFunctions PatchPlanet() {
    testing::SourceFunctions f;
    f.color = [](double lat, double lon) {
        return std::abs(lat - LONDON_LAT) < 12.0 && std::abs(lon - LONDON_LON) < 18.0 ? PATCH : GROUND;
    };
    f.height = [](double, double) { return uint8_t{128}; };
    f.water = [](double, double) { return uint8_t{0}; };
    f.night = [](double, double) { return std::array<uint8_t, 3>{0, 0, 0}; };
    f.clouds = [](double, double) { return uint8_t{0}; };
    return f;
}

using ListRun = e2e_testing::ViewerRun;

// The names of the list's entries in display order (only the shown ones if asked).
std::vector<std::string> Entries(const json& ui, bool shownOnly) {
    std::vector<std::string> names;
    const json* list = FindNode(ui, "PoiList");
    const json* content = list != nullptr ? FindNode(*list, "ContentPanel") : nullptr;
    if (content == nullptr) {
        return names;
    }
    for (const json& child : (*content)["children"]) {
        if (!shownOnly || child["shown"].get<bool>()) {
            names.push_back(child["name"].get<std::string>());
        }
    }
    return names;
}

class PoiListRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<test_support::TempFolder>("planetview-places");
        dir = folder->Path();
        e2e_testing::BakeEarth(dir, PatchPlanet(), 256, 128, 10, 64);
        server = std::make_unique<e2e_testing::TileServer>(dir / "tree", dir / "serve.log");
        ASSERT_FALSE(server->Url().empty()) << server->Log();
        json planets = json::parse(e2e_testing::ReadText(dir / "planets.json"));
        planets["Model2_Earth"]["ignoreClouds"] = true;
        std::ofstream(dir / "planets.json") << planets.dump(2);
    }
    static void TearDownTestSuite() {
        server.reset();
        folder.reset();
    }

    // planetview on `planet` in the C locale with scripted `events`, in a fresh data folder.
    static ListRun View(const std::string& name, const std::string& planet, const json& events, int frames,
                        double dt, const std::string& extra,
                        const std::string& size = std::to_string(WIDTH) + "x" + std::to_string(HEIGHT)) {
        return e2e_testing::RunScriptedViewer(dir, dir / name, events,
                                              "--planet " + planet + " --size " + size + " --fixed-dt " +
                                                  std::to_string(dt) + " --frames " + std::to_string(frames) +
                                                  " --server " + server->Url() + " " + extra,
                                              "LC_ALL=C.UTF-8");
    }

    static std::unique_ptr<test_support::TempFolder> folder;
    static fs::path dir;
    static std::unique_ptr<e2e_testing::TileServer> server;
};

std::unique_ptr<test_support::TempFolder> PoiListRun::folder;
fs::path PoiListRun::dir;
std::unique_ptr<e2e_testing::TileServer> PoiListRun::server;

// The run went through and left its UI.
#define SKIP_WITHOUT_GL_OR_RUN(run)        \
    SKIP_WITHOUT_GL(run)                   \
    ASSERT_EQ((run).code, 0) << (run).log; \
    ASSERT_FALSE((run).ui.is_null()) << (run).log

TEST_F(PoiListRun, MoonListHoldsEveryPlaceInCollationOrder) {
    // The list's button shows once the approach to the Moon's default place is over (six seconds).
    const ListRun run = View("moon", "Moon", json::array({Click(34, "MovementCanvas/PoiListButton")}), 36,
                             0.25, "--network none");
    SKIP_WITHOUT_GL_OR_RUN(run);
    const std::vector<std::string> names = Entries(run.ui, false);
    ASSERT_EQ(names.size(), 1681u) << run.log;
    EXPECT_EQ(Entries(run.ui, true).size(), 1681u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 1681u);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (size_t i = 1; i < names.size(); ++i) {
        ASSERT_NE(collator->compareUTF8(names[i - 1], names[i], status), UCOL_GREATER)
            << "'" << names[i - 1] << "' before '" << names[i] << "'";
    }
}

TEST_F(PoiListRun, TypingPoleOnEarthLeavesExactlyThePoles) {
    // Without a fix the list is there while the planet spins, and on a desktop the field has the keyboard.
    const ListRun run =
        View("earth-pole", "Earth",
             json::array({Click(5, "MovementCanvas/PoiListButton"), json{{"frame", 8}, {"text", "POLE"}}}),
             12, 0.1, "--network none");
    SKIP_WITHOUT_GL_OR_RUN(run);
    EXPECT_EQ(Entries(run.ui, false).size(), 369u);
    EXPECT_EQ(Entries(run.ui, true), (std::vector<std::string>{"North Pole", "South Pole"}));
    const json* field = FindNode(run.ui, "SearchText");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ((*field)["text"], "POLE");
}

TEST_F(PoiListRun, ChoosingAnEntryBringsTheCameraOverIt) {
    struct Case {
        const char* name;
        bool choose;
        std::array<uint8_t, 3> below;
        // Noon over the place below the camera: London, or where the spin has got to after 14 s (150 E).
        const char* time;
    };
    // Without the choice the planet spins on along the equator, far from the patch.
    const Case cases[] = {{"choose-london", true, PATCH, "2024-03-20T12:00:00Z"},
                          {"spin-only", false, GROUND, "2024-03-20T02:00:00Z"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The control run leaves the list closed: its panel would cover the screen's centre.
        const json events = c.choose ? json::array({Click(5, "MovementCanvas/PoiListButton"),
                                                    Click(8, "PoiList/ContentPanel/London")})
                                     : json::array();
        // The chosen place becomes the spinning planet's target: six seconds of approach, then tiles.
        const ListRun run = View(c.name, "Earth", events, 70, 0.2, std::string("--time ") + c.time);
        SKIP_WITHOUT_GL_OR_RUN(run);
        const std::vector<std::string> expected =
            c.choose ? std::vector<std::string>{"Wifi and mobile mode", "Loading application",
                                                "Normal mode started for planet Earth",
                                                "Setting new location: London"}
                     : std::vector<std::string>{"Wifi and mobile mode", "Loading application",
                                                "Normal mode started for planet Earth"};
        EXPECT_EQ(run.reports, expected);
        const json* list = FindNode(run.ui, "PoiList");
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE((*list)["active"].get<bool>());
        const Rgb centre = e2e_testing::MeanColor(run.picture, WIDTH / 2, HEIGHT / 2, 2);
        const Rgb want{static_cast<double>(c.below[0]), static_cast<double>(c.below[1]),
                       static_cast<double>(c.below[2])};
        EXPECT_LT(HueDistance(centre.Hue(), want.Hue()), 25.0)
            << "rgb " << centre.r << " " << centre.g << " " << centre.b;
        EXPECT_GT(centre.Saturation(), 0.4) << "rgb " << centre.r << " " << centre.g << " " << centre.b;
        EXPECT_GT(centre.Brightness(), 50.0) << "rgb " << centre.r << " " << centre.g << " " << centre.b;
    }
}

TEST_F(PoiListRun, TheListScrollsByWheelAndDragWithoutChoosing) {
    // At 640x360 the list's rows span x 160..480 and y 10..290.
    struct Case {
        const char* name;
        json events;
        bool scrolls;
    };
    const Case cases[] = {
        {"rest", json::array(), false},
        {"wheel",
         json::array({json{{"frame", 7}, {"mouse", "move"}, {"pos", {320, 150}}},
                      json{{"frame", 8}, {"wheel", -0.3}}}),
         true},
        // The drag begins on an entry: it scrolls, and chooses nothing.
        {"drag",
         json::array({json{{"frame", 8},
                           {"drag", {{"id", 0}, {"from", {320, 100}}, {"to", {320, 250}}, {"frames", 8}}}}}),
         true},
    };
    double restY = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json events = c.events;
        events.push_back(Click(5, "MovementCanvas/PoiListButton"));
        const ListRun run = View(std::string("scroll-") + c.name, "Earth", events, 20, 0.1, "--network none");
        SKIP_WITHOUT_GL_OR_RUN(run);
        const json* list = FindNode(run.ui, "PoiList");
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE((*list)["active"].get<bool>());
        EXPECT_EQ(run.reports.size(), 3u) << run.reports.back();
        const json* first = FindNode(*list, Entries(run.ui, false).front());
        ASSERT_NE(first, nullptr);
        const double y = (*first)["rect"][1].get<double>();
        if (!c.scrolls) {
            restY = y;
        } else {
            // Content moves up: the first row rises above where it rested.
            EXPECT_GT(y, restY + 100.0);
        }
    }
}

struct Box {
    std::string name;
    double x, y, w, h;
};

// The shown controls over the globe: the children of the canvases that float over it.
std::vector<Box> ShownControls(const json& ui) {
    std::vector<Box> boxes;
    for (const char* canvas : {"MovementCanvas", "BurgerMenu", "ConnectionIssue"}) {
        const json* root = FindNode(ui, canvas);
        if (root == nullptr) {
            continue;
        }
        for (const json& child : (*root)["children"]) {
            if (child["shown"].get<bool>()) {
                const json& r = child["rect"];
                boxes.push_back({child["name"].get<std::string>(), r[0].get<double>(), r[1].get<double>(),
                                 r[2].get<double>(), r[3].get<double>()});
            }
        }
    }
    return boxes;
}

bool Inside(const Box& b, double x, double y, double w, double h) {
    return b.x >= x && b.y >= y && b.x + b.w <= x + w && b.y + b.h <= y + h;
}

bool Overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(PoiListRun, ControlsAndListFitLandscapeAndPortrait) {
    struct Size {
        int w;
        int h;
    };
    struct Phase {
        const char* name;
        const char* extra;
        int frames;
        std::vector<std::string> controls;
    };
    // Spinning without a fix: the status line and the list button; after the approach to a fix: the list
    // and reset buttons (the status line has nothing to say).
    const Phase phases[] = {
        {"waiting", "", 10, {"StatusMessage", "PoiListButton", "ConnectionIssueButton"}},
        {"arrived",
         "--gps 48.85,2.35",
         90,
         {"PoiListButton", "ResetLocationButton", "ConnectionIssueButton"}},
    };
    for (const Size size : {Size{1280, 720}, Size{720, 1280}}) {
        const std::string sizeText = std::to_string(size.w) + "x" + std::to_string(size.h);
        for (const Phase& phase : phases) {
            SCOPED_TRACE(sizeText + " " + phase.name);
            const ListRun run =
                View(std::string("fit-") + phase.name + sizeText, "Earth", json::array(), phase.frames, 0.25,
                     "--network none " + std::string(phase.extra), sizeText);
            SKIP_WITHOUT_GL_OR_RUN(run);
            const std::vector<Box> boxes = ShownControls(run.ui);
            std::set<std::string> names;
            for (const Box& b : boxes) {
                names.insert(b.name);
                EXPECT_TRUE(Inside(b, 0, 0, size.w, size.h)) << b.name;
            }
            for (const std::string& name : phase.controls) {
                EXPECT_TRUE(names.count(name)) << name;
            }
            for (size_t i = 0; i < boxes.size(); ++i) {
                for (size_t j = i + 1; j < boxes.size(); ++j) {
                    EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << boxes[i].name << " / " << boxes[j].name;
                }
            }
        }

        // The open list: its panel on the screen, the search field and the rows inside the panel.
        SCOPED_TRACE(sizeText + " list");
        const ListRun run =
            View("fit-list" + sizeText, "Earth", json::array({Click(3, "MovementCanvas/PoiListButton")}), 6,
                 0.25, "--network none", sizeText);
        SKIP_WITHOUT_GL_OR_RUN(run);
        const json* panelNode = FindNode(run.ui, "Panel");
        ASSERT_NE(panelNode, nullptr);
        const json& p = (*panelNode)["rect"];
        const Box panel{"Panel", p[0].get<double>(), p[1].get<double>(), p[2].get<double>(),
                        p[3].get<double>()};
        EXPECT_TRUE(Inside(panel, 0, 0, size.w, size.h));
        // Most of the screen's height, and at least half its width.
        EXPECT_GT(panel.h, 0.8 * size.h);
        EXPECT_GE(panel.w, 0.5 * size.w);
        for (const char* part : {"SearchText", "ScrollView"}) {
            const json& r = (*FindNode(*panelNode, part))["rect"];
            EXPECT_TRUE(
                Inside({part, r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()},
                       panel.x, panel.y, panel.w, panel.h))
                << part;
        }
    }
}

}  // namespace
}  // namespace planet

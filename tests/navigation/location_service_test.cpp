/*
 * Follows the location routine through simulated time: it waits 5 s, starts the device service,
 * waits 5 s more, then looks at the result and, while the service is still initialising, looks
 * again each second up to 360 times. Tests set the device's behaviour, build the scene, run frames
 * to just before and then onto a deadline, and read the static status and location. The routine
 * runs once per process, so that static state must be reset before it can run again. The status
 * also depends on which planet model is active.
 */
#include "navigation/location_service.h"

#include "engine/m2_model.h"
#include "navigation/navigation_test_support.h"
#include "platform/core/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using planet::Location;
using planet::LocationService;
using planet::LocationType;
namespace device = platform;

// A planet model that loads nothing: only its object's name and active flag matter here.
class IdleModel : public planet::M2Model {
public:
    void OnEnable() override {}
    void OnUpdate() override {}
    void OnDestroy() override {}
};

// Gives a missing status its own text, so that a comparison can tell "no status yet" from an empty
// one, which means there is nothing to show.
std::string StatusText() {
    const std::optional<std::string_view> status = LocationService::GetStatus();
    return status ? std::string(*status) : std::string("<none>");
}

// Prepares the static state and the log for each test but builds no scene, so that a test can set
// up the device before the routine starts.
class LocationRoutine : public ::testing::Test {
protected:
    void SetUp() override {
        navigation_test::ResetNavigationState();
        platform::Log::SetQuiet(true);
        // The listener captures this fixture, so TearDown has to put the previous one back before
        // the fixture is destroyed.
        previousListener =
            platform::Log::SetListener([this](platform::LogLevel level, std::string_view text) {
                if (level == platform::LogLevel::Debug) {
                    debugLines.emplace_back(text);
                }
            });
    }
    void TearDown() override {
        platform::Log::SetListener(previousListener);
        platform::Log::SetQuiet(false);
        navigation_test::ResetNavigationState();
    }

    // The planet models under the root tagged "PlanetModelRoot" (Earth shown), and the location service.
    void Build(double dt, const std::string& scriptEvents = {}) { BuildInto(engine, dt, scriptEvents); }
    // Takes the engine as a parameter so that a test can run several cases, each in an engine of
    // its own. scriptEvents is the inside of a JSON list; when it is empty no script is parsed.
    void BuildInto(platform::Engine& target, double dt, const std::string& scriptEvents) {
        if (!scriptEvents.empty()) {
            platform::ScriptedInput::Parse("{\"events\": [" + scriptEvents + "]}", "test");
        }
        platform::InstallDeviceHooks(target);
        target.SetFixedDeltaTime(dt);
        platform::SceneObject& root = target.CreateObject("Planet");
        root.SetTag("PlanetModelRoot");
        // Pointers left from an earlier call may belong to an engine that is gone. Afterwards the
        // indices are 0 for Earth, 1 for Mars and 2 for Moon.
        models.clear();
        for (const char* name : {"Model2_Earth", "Model2_Mars", "Model2_Moon"}) {
            platform::SceneObject& model = target.CreateObject(name, &root);
            model.AddComponent<IdleModel>();
            model.SetActive(std::string(name) == "Model2_Earth");
            models.push_back(&model);
        }
        // Adding the component is enough to start the routine: the waiting status can be read
        // before the first frame.
        target.CreateObject("LocationService").AddComponent<LocationService>();
    }

    // Runs frames until engine time reaches `seconds`.
    void RunUntil(double seconds) {
        // The small margin absorbs rounding in the summed frame times; without it a time a hair
        // below the target would cost one more frame and overshoot a deadline. It drives the
        // fixture's own engine and no other.
        while (platform::Time::Now() + 1e-9 < seconds) {
            engine.RunFrame();
        }
    }

    platform::Engine engine;
    std::vector<platform::SceneObject*> models;
    std::vector<std::string> debugLines;
    platform::Log::Listener previousListener;
};

TEST_F(LocationRoutine, FixTakenAfterBothWaits) {
    device::LocationService::SetDesktopFix(48.85f, 2.35f);
    Build(0.25);
    EXPECT_EQ(StatusText(), "Waiting for GPS location...");
    // The service starts at 5 s and runs half a second later, but the routine looks only at 10 s.
    RunUntil(9.75);
    EXPECT_EQ(device::LocationService::Status(), device::LocationServiceStatus::Running);
    EXPECT_FALSE(LocationService::GetGpsLocation());
    EXPECT_EQ(StatusText(), "Waiting for GPS location...");
    RunUntil(10.0);
    const std::optional<Location> gps = LocationService::GetGpsLocation();
    ASSERT_TRUE(gps);
    EXPECT_FLOAT_EQ(gps->Latitude(), 48.85f);
    EXPECT_FLOAT_EQ(gps->Longitude(), 2.35f);
    EXPECT_EQ(gps->LocationType(), LocationType::UserGps);
    EXPECT_EQ(StatusText(), "");
    // The service is stopped once the fix is taken.
    EXPECT_EQ(device::LocationService::Status(), device::LocationServiceStatus::Stopped);
    EXPECT_NE(std::find(debugLines.begin(), debugLines.end(), "latitude 48.85 longitude 2.35"),
              debugLines.end());
}

TEST_F(LocationRoutine, NoFixEndsUnableToDetermine) {
    // No desktop fix is set, so the service has nothing to deliver when the routine looks at 10 s.
    Build(0.25);
    RunUntil(9.75);
    EXPECT_EQ(StatusText(), "Waiting for GPS location...");
    RunUntil(10.0);
    EXPECT_EQ(StatusText(), "Unable to determine device location");
    EXPECT_FALSE(LocationService::GetGpsLocation());
}

TEST_F(LocationRoutine, LocationServicesOffEndAfterTheFirstWait) {
    device::LocationService::SetDesktopFix(48.85f, 2.35f);
    device::LocationService::SetEnabledByUser(false);
    Build(0.25);
    RunUntil(4.75);
    EXPECT_EQ(StatusText(), "Waiting for GPS location...");
    RunUntil(5.0);
    EXPECT_EQ(StatusText(), "GPS not enabled in the device");
    EXPECT_EQ(device::LocationService::Status(), device::LocationServiceStatus::Stopped);
    // Goes well past the second wait to show that the routine has ended and takes no fix later,
    // although one is set on the device.
    RunUntil(20.0);
    EXPECT_FALSE(LocationService::GetGpsLocation());
}

TEST_F(LocationRoutine, StuckServiceGivesUpAfter360OneSecondWaits) {
    device::LocationService::SetDesktopFix(48.85f, 2.35f);
    device::LocationService::SetStuckInitializing(true);
    Build(0.5);
    // The deadline is 5 + 5 + 360 = 370 s, and at 0.5 s a frame 369.5 s is the last frame before
    // it.
    RunUntil(369.5);
    EXPECT_EQ(StatusText(), "Waiting for GPS location...");
    RunUntil(370.0);
    EXPECT_EQ(StatusText(), "Location service didn't initialize in 360 seconds");
    EXPECT_FALSE(LocationService::GetGpsLocation());
    // It is left running.
    EXPECT_EQ(device::LocationService::Status(), device::LocationServiceStatus::Initializing);
}

TEST_F(LocationRoutine, ScriptedInputSwitchesLocationOffOrGivesAFixLater) {
    struct Case {
        const char* events;
        std::string status;
        bool fix;
    };
    // Script frame f runs at time 0.5 (f + 1): the service starts at 5 s and gives up at 5.5 s.
    const Case cases[] = {
        {R"({"frame": 3, "location": "off"})", "GPS not enabled in the device", false},
        {R"({"frame": 9, "gps": [-33.9, 18.4]})", "", true},  // before the start
        // Initialising for minutes, then running: the one-second waits pick the fix up.
        {R"({"frame": 9, "location": "stuck"}, {"frame": 15, "gps": [-33.9, 18.4]},
            {"frame": 400, "location": "on"})",
         "", true},
        {R"({"frame": 12, "gps": [-33.9, 18.4]})", "Unable to determine device location", false},  // too late
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        // Needed for every case, not just the first: without it the routine would count as already
        // run and the next case would keep the last one's result.
        navigation_test::ResetNavigationState();
        platform::Engine local;
        BuildInto(local, 0.5, c.events);
        // Past the 370 s limit, so each case has reached its end whichever way it goes. The count
        // is in frames because RunUntil would drive the fixture's engine instead of this one.
        local.RunFrames(760);  // 380 s
        EXPECT_EQ(StatusText(), c.status);
        const std::optional<Location> gps = LocationService::GetGpsLocation();
        EXPECT_EQ(gps.has_value(), c.fix);
        if (gps) {
            EXPECT_FLOAT_EQ(gps->Latitude(), -33.9f);
            EXPECT_FLOAT_EQ(gps->Longitude(), 18.4f);
        }
    }
}

TEST_F(LocationRoutine, RunsOncePerProcess) {
    Build(0.5);
    RunUntil(11.0);
    ASSERT_EQ(StatusText(), "Unable to determine device location");
    // A second service, or a new scene's service, starts nothing: the status stays.
    device::LocationService::SetDesktopFix(1.0f, 2.0f);
    // A fix is available now and 19 s remain, so a routine that did start again would have time to
    // take it and change the status.
    engine.CreateObject("Another").AddComponent<LocationService>();
    RunUntil(30.0);
    EXPECT_EQ(StatusText(), "Unable to determine device location");
    EXPECT_FALSE(LocationService::GetGpsLocation());
}

TEST_F(LocationRoutine, StatusBelongsToTheEarthModelOnly) {
    Build(0.5);
    EXPECT_EQ(StatusText(), "Waiting for GPS location...");
    // Another model shown: nothing to say.
    models[0]->SetActive(false);
    models[2]->SetActive(true);
    EXPECT_EQ(StatusText(), "");
    // Two shown: the first in hierarchy order counts.
    models[0]->SetActive(true);
    EXPECT_EQ(StatusText(), "Waiting for GPS location...");
    // A hidden root is not found by its tag.
    models[2]->SetActive(false);
    models[0]->Parent()->SetActive(false);
    EXPECT_EQ(StatusText(), "");
    models[0]->Parent()->SetActive(true);
    EXPECT_EQ(StatusText(), "Waiting for GPS location...");
    // No active model at all.
    models[0]->SetActive(false);
    EXPECT_EQ(StatusText(), "");
}

TEST_F(LocationRoutine, StatusIsNoneBeforeTheRoutineStarts) {
    platform::SceneObject& root = engine.CreateObject("Planet");
    root.SetTag("PlanetModelRoot");
    engine.CreateObject("Model2_Earth", &root).AddComponent<IdleModel>();
    // Earth is shown but no service component was added, so the routine has never set a status and
    // the result is nullopt, not an empty string.
    EXPECT_FALSE(LocationService::GetStatus().has_value());
    // Without a planet root there is no status to show.
    root.SetTag("Untagged");
    // The missing root is noticed before the unset status, so the answer turns from nullopt into
    // an empty string.
    EXPECT_EQ(StatusText(), "");
}

TEST_F(LocationRoutine, OtherPlanetsAnswerWithTheirDefaultPlace) {
    device::LocationService::SetDesktopFix(48.85f, 2.35f);
    Build(0.5);
    RunUntil(11.0);
    // Makes sure an Earth fix is held, so that the answers below show it being passed over on
    // other planets. Switching the planet takes effect at once, without a frame.
    ASSERT_TRUE(LocationService::GetGpsLocation());
    planet::Planet::SetCurrentPlanet("Model2_Moon");
    const std::optional<Location> moon = LocationService::GetGpsLocation();
    ASSERT_TRUE(moon);
    EXPECT_FLOAT_EQ(moon->Latitude(), 0.67409f);
    EXPECT_FLOAT_EQ(moon->Longitude(), 23.47298f);
    EXPECT_EQ(moon->LocationType(), LocationType::SpecialPlace);
    planet::Planet::SetCurrentPlanet("Model2_Mars");
    EXPECT_FLOAT_EQ(LocationService::GetGpsLocation()->Latitude(), 18.33993f);
}

TEST_F(LocationRoutine, ChosenPlaceIsSetAndReset) {
    // The chosen place is static and needs no service component or frame; after the reset it is
    // empty again.
    LocationService::SetLocation(Location(1, 2, LocationType::City));
    ASSERT_TRUE(LocationService::GetLocation());
    EXPECT_FLOAT_EQ(LocationService::GetLocation()->Longitude(), 2.0f);
    LocationService::ResetLocation();
    EXPECT_FALSE(LocationService::GetLocation());
}

}  // namespace

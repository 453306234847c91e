/*
 * Drives a movement controller through engine frames and checks when its status line and buttons
 * are shown, what they read and what a click changes. The fixture builds the planet scene and a
 * canvas of controls. Tests then change settings, location or device state, run a frame and read
 * the controls' active flags and texts. Settings, chosen place and current planet are
 * process-wide, so the base fixture resets them around each test. Build must run before a test
 * steps frames or touches a control.
 */
#include "navigation/movement_controller.h"

#include "navigation/place_ui_test_support.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/xr/xr_general_settings.h"
#include "platform/xr/xr_manager_settings.h"
#include "platform/xr/xr_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using planet::LocationService;
using planet::MovementController;
using planet::ViewerSettings;

// What the controls show for each state of the settings, the planet and the location.
struct VisibilityCase {
    // Rows fill this struct by position, so the field order is part of the table: the planet model
    // and four inputs first, then the four expected results.
    const char* model;
    bool menu;
    bool startup;
    bool vr;
    // True sets a place at 10, 20 before the frame; false leaves the choice cleared.
    bool chosenPlace;
    // When true, the text of the line is checked as well as its visibility.
    bool status;
    bool resetButton;
    bool poiButton;
    bool toggle;
};

// The pointers to the controls belong to the current engine. Restart replaces that engine, so a
// test that restarts must call Build again before it uses them.
class MovementControllerTest : public navigation_test::PlaceUiTest {
protected:
    // Sets every input of a row, runs one frame and compares the four controls. Time is not reset
    // between rows: a table of n rows moves the location routine on by n frames, which limits how
    // long a table can be for a given frame length.
    void ExpectTable(const std::vector<VisibilityCase>& cases, const char* fix) {
        for (const VisibilityCase& c : cases) {
            Open(c.model);
            ViewerSettings::MenuVisible(c.menu);
            ViewerSettings::PlanetStartupAnimation(c.startup);
            ViewerSettings::VrModeEnabled(c.vr);
            // Clears a place chosen by an earlier row. A device fix survives this, which is what
            // lets the second table below expect the reset button in its first row.
            LocationService::ResetLocation();
            if (c.chosenPlace) {
                LocationService::SetLocation(planet::Location(10.0f, 20.0f, planet::LocationType::City));
            }
            // The controller decides visibility while a frame runs, so the new inputs have no
            // visible effect before this.
            engine().RunFrame();
            // The assertions are shared by all rows, so the failure message carries the inputs
            // that identify the row.
            const std::string where = std::string(fix) + " " + c.model + " menu " + std::to_string(c.menu) +
                                      " startup " + std::to_string(c.startup) + " vr " +
                                      std::to_string(c.vr) + " chosen " + std::to_string(c.chosenPlace);
            EXPECT_EQ(controller->StatusMessage->Owner().ActiveSelf(), c.status) << where;
            // A hidden line may hold any text, so the wording counts only while it is shown.
            if (c.status) {
                EXPECT_EQ(controller->StatusMessage->GetText(), "Waiting for GPS location...") << where;
            }
            EXPECT_EQ(controller->ResetLocationButton->Owner().ActiveSelf(), c.resetButton) << where;
            EXPECT_EQ(controller->PoiListButton->Owner().ActiveSelf(), c.poiButton) << where;
            EXPECT_EQ(controller->StartMovementButton->Owner().ActiveSelf(), c.toggle) << where;
        }
    }

    // The default step of one second lets a test cross the location routine's five-second waits in
    // a few frames.
    void Build(double dt = 1.0) {
        BuildPlanet(dt);
        // Built hidden and shown once its fields are set, as a scene's objects are.
        platform::SceneObject& canvas = engine().CreateObject("MovementCanvas");
        canvas.SetActive(false);
        canvas.AddComponent<platform::RectTransform>();
        status = &UiObject(canvas, "StatusMessage").AddComponent<platform::Text>();
        reset = &AddButton(canvas, "ResetLocationButton");
        poiButton = &AddButton(canvas, "PoiListButton");
        toggle = &AddButton(canvas, "StartMovementButton");
        list = &engine().CreateObject("PoiList");
        // Starts hidden, so that finding it active later proves that the click opened it.
        list->SetActive(false);
        controller = &canvas.AddComponent<MovementController>();
        controller->StatusMessage = status;
        controller->ResetLocationButton = reset;
        controller->PoiListButton = poiButton;
        controller->StartMovementButton = toggle;
        controller->PoiList = list;
        canvas.SetActive(true);
    }

    // The Label child is where ToggleLabel looks for the caption, so its name must stay the same
    // in both places.
    platform::Button& AddButton(platform::SceneObject& canvas, const std::string& name) {
        platform::SceneObject& object = UiObject(canvas, name);
        UiObject(object, "Label").AddComponent<platform::Text>();
        return object.AddComponent<platform::Button>();
    }

    // Reads the object's own flag, so a control counts as shown or hidden whatever its parent's
    // state.
    static bool Shown(const platform::Component* c) { return c->Owner().ActiveSelf(); }
    std::string ToggleLabel() const {
        // The lookups are not checked for null, so this needs a canvas made by Build.
        return toggle->Owner().FindChild("Label")->GetComponent<platform::Text>()->GetText();
    }

    platform::Text* status = nullptr;
    platform::Button* reset = nullptr;
    platform::Button* poiButton = nullptr;
    platform::Button* toggle = nullptr;
    platform::SceneObject* list = nullptr;
    MovementController* controller = nullptr;
};

TEST_F(MovementControllerTest, ControlsHiddenFromCreationUntilAFrameDecides) {
    Build();
    // Created (that runs for a disabled behaviour too) but never stepped: the scene stores the controls
    // shown, and creation hides them.
    controller->SetEnabled(false);
    // The frame gives the controls a chance to appear; with the controller disabled, the state
    // from its creation has to last through it.
    engine().RunFrame();
    EXPECT_FALSE(Shown(status));
    EXPECT_FALSE(Shown(reset));
    EXPECT_FALSE(Shown(poiButton));
    EXPECT_FALSE(Shown(toggle));
}

TEST_F(MovementControllerTest, VisibilityFollowsSettingsPlanetAndLocation) {
    // Short frames: the cases without a fix are done long before the routine looks for one at 10 s.
    Build(0.25);
    // One frame here and eleven rows of one frame make 12 frames of 0.25 s, or 3 s. With the
    // default step the same rows would take 12 s and pass the 10 s mark.
    engine().RunFrame();
    // The first table compares the line with this text, so a different start would make its rows
    // meaningless.
    ASSERT_EQ(LocationService::GetStatus().value_or("<none>"), "Waiting for GPS location...");
    // model, menu, startup, vr, chosen -> status, reset, list, toggle
    ExpectTable(
        {
            {"Model2_Earth", false, false, false, false, true, false, true, false},
            {"Model2_Earth", true, false, false, false, false, false, false, false},
            // No target yet: the list is how the user gives the spinning planet one, in VR too.
            {"Model2_Earth", false, true, false, false, true, false, true, false},
            {"Model2_Earth", false, true, true, false, true, false, true, true},
            {"Model2_Earth", false, false, true, false, true, false, false, true},
            {"Model2_Earth", true, false, true, false, false, false, false, false},
            // A chosen place silences the status line.
            {"Model2_Earth", false, false, false, true, false, false, true, false},
            // The Moon and Mars always have their default place: no list while they approach it,
            // no reset button ever, no status line.
            {"Model2_Moon", false, true, false, false, false, false, false, false},
            {"Model2_Moon", false, false, false, false, false, false, true, false},
            {"Model2_Mars", false, false, false, false, false, false, true, false},
            {"Model2_Mars", false, false, true, false, false, false, false, true},
        },
        "no fix");

    // Taking the fix runs many frames and leaves Earth open. The fix then stays for all rows of
    // the second table.
    TakeFix(48.85f, 2.35f);
    ExpectTable(
        {
            {"Model2_Earth", false, false, false, false, false, true, true, false},
            // The fix is the target: the list waits for the approach to end.
            {"Model2_Earth", false, true, false, false, false, false, false, false},
            {"Model2_Earth", false, false, true, false, false, false, false, true},
            {"Model2_Earth", true, false, false, false, false, false, false, false},
            {"Model2_Moon", false, false, false, false, false, false, true, false},
        },
        "fix");
}

TEST_F(MovementControllerTest, StatusLineShowsTheLocationRoutinesText) {
    // Comes after the set-up, which resets the device state, and before the routine's first frame,
    // so that the routine finds location switched off.
    platform::LocationService::SetEnabledByUser(false);
    Build();
    engine().RunFrame();
    EXPECT_EQ(status->GetText(), "Waiting for GPS location...");
    // Six seconds take the routine past its first five-second wait, after which the waiting text
    // gives way to the reason.
    while (platform::Time::Now() < 6.0) {
        engine().RunFrame();
    }
    EXPECT_TRUE(Shown(status));
    EXPECT_EQ(status->GetText(), "GPS not enabled in the device");
}

TEST_F(MovementControllerTest, ResetClearsTheChoiceAndJumpsToTheDeviceLocation) {
    struct Case {
        bool fix;
        float expectedLat;
        float expectedLon;
    };
    // Without a fix the place under the camera stays where it is (here the origin).
    for (const Case& c : {Case{true, 48.85f, 2.35f}, Case{false, 0.0f, 0.0f}}) {
        // The second case needs a scene without the fix that the first one took, so engine and
        // process-wide state start afresh.
        Restart();
        Build();
        engine().RunFrame();
        if (c.fix) {
            TakeFix(48.85f, 2.35f);
        }
        // A chosen place and a running rotation are set first, so that the click has something to
        // clear and to stop.
        LocationService::SetLocation(planet::Location(10.0f, 20.0f, planet::LocationType::City));
        ViewerSettings::PlanetRotationEnabled(true);
        // Invoke calls the click handlers directly. No frame runs before the checks, so the
        // handler itself must do the whole jump.
        reset->OnClick().Invoke();
        // Empty even with a device fix: the chosen place is kept apart from the device's own
        // location.
        EXPECT_FALSE(LocationService::GetLocation()) << c.fix;
        EXPECT_FALSE(ViewerSettings::PlanetRotationEnabled()) << c.fix;
        // With no gyroscope the eye looks straight down: the jump puts the place exactly under the camera.
        EXPECT_NEAR(planet::EarthMovement::ActLat(), c.expectedLat, 1e-3) << c.fix;
        EXPECT_NEAR(planet::EarthMovement::ActLon(), c.expectedLon, 1e-3) << c.fix;
    }
}

TEST_F(MovementControllerTest, PlaceListButtonStopsRotationAndOpensTheList) {
    Build();
    engine().RunFrame();
    // Switched on first, so that the check for a stopped rotation cannot pass on the initial
    // value.
    ViewerSettings::PlanetRotationEnabled(true);
    poiButton->OnClick().Invoke();
    EXPECT_TRUE(list->ActiveSelf());
    EXPECT_FALSE(ViewerSettings::PlanetRotationEnabled());
}

TEST_F(MovementControllerTest, StartMovementTogglesRotationAndLogsTheOldValue) {
    Build();
    std::vector<std::string> lines;
    // The listener writes into the local vector, so the previous one must be put back before this
    // test returns.
    auto previous = platform::Log::SetListener([&](platform::LogLevel level, std::string_view text) {
        if (level == platform::LogLevel::Debug) {
            lines.emplace_back(text);
        }
    });
    ViewerSettings::VrModeEnabled(true);
    // Rotation starts off. The first call logs False and turns it on, the second logs True and
    // turns it off, so the log shows the opposite of each expected value.
    const struct {
        bool after;
        const char* label;
    } steps[] = {{true, "ROTATION ON"}, {false, "ROTATION OFF"}};
    for (const auto& step : steps) {
        controller->OnStartMovement();
        // Gives the controller a frame to bring the label in line with the new value.
        engine().RunFrame();
        EXPECT_EQ(ViewerSettings::PlanetRotationEnabled(), step.after);
        EXPECT_EQ(ToggleLabel(), step.label);
    }
    platform::Log::SetListener(previous);
    // Other debug output may arrive in between. Searching backwards from position 0 matches at the
    // start of the line alone, so this keeps just the lines that begin with the prefix.
    std::erase_if(lines, [](const std::string& l) { return l.rfind("movement ", 0) != 0; });
    EXPECT_EQ(lines, (std::vector<std::string>{"movement False", "movement True"}));
}

TEST_F(MovementControllerTest, TheToggleLeavesTheScreenOnceTheHeadsetViewRuns) {
    Build();
    ViewerSettings::VrModeEnabled(true);
    engine().RunFrame();
    // The VR setting alone shows the toggle; it takes a running headset view to hide it.
    EXPECT_TRUE(Shown(toggle));
    platform::XrManagerSettings& manager = *platform::XrGeneralSettings::Instance().Manager();
    manager.InitializeLoader();
    engine().RunFrame();
    manager.StartSubsystems();
    // Without a running view, the hidden toggle expected below would prove nothing about the
    // headset.
    ASSERT_TRUE(platform::XrRuntime::IsRunning());
    engine().RunFrame();
    EXPECT_FALSE(Shown(toggle));
    // The VR setting stays on throughout, so ending the view is enough to bring the toggle back.
    manager.DeinitializeLoader();
    engine().RunFrame();
    EXPECT_TRUE(Shown(toggle));
}

}  // namespace

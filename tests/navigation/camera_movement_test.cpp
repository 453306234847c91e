#include "navigation/camera_movement.h"

#include "navigation/navigation_test_support.h"
#include "services/message_box_recorder.h"
#include "platform/core/log.h"
#include "platform/device/application.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using planet::CameraMovement;
using planet::EarthMovement;
using planet::Location;
using planet::LocationType;
using planet::UlvexEngine;

// An altitude in km becomes a distance from the planet's centre as 1 + km / 6371. The 280 here is
// both where the approach ends and the nearest the zoom may come.
constexpr float NEAR_DISTANCE = 1.0f + 280.0f / 6371.0f;  // 1.044 radii

class CameraScene : public navigation_test::PlanetSceneTest {
protected:
    // A place chosen before the scene starts, the approach run to its end at 0.5 s a frame.
    void BuildAfterApproach(const std::string& scriptEvents = {}) {
        planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
        Build(0.5, scriptEvents);
        engine.RunFrames(14);
        ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
    }
    // Runs the scripted zoom from `startAltitude` just after the approach, over a tree of that floor.
    static void ExpectZoomEndsAt(float startAltitude, float floor, const std::string& events,
                                 float wantAltitude) {
        navigation_test::ResetNavigationState();
        platform::Engine local;
        planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
        platform::ScriptedInput::Parse("{\"events\": [" + events + "]}", "test");
        platform::InstallDeviceHooks(local);
        local.SetFixedDeltaTime(0.5);
        local.CreateObject("PlanetModelRoot").AddComponent<EarthMovement>();
        auto& cam = local.CreateObject("Main Camera").AddComponent<CameraMovement>();
        local.RunFrames(14);
        ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
        UlvexEngine::CameraAltitudeFloor(floor);
        UlvexEngine::CameraAltitude(startAltitude);
        local.RunFrames(12);
        EXPECT_FLOAT_EQ(UlvexEngine::CameraAltitude(), wantAltitude);
        EXPECT_NEAR(glm::length(cam.Transform().Position()), 1.0f + wantAltitude / 6371.0f, 1e-5f);
    }
    platform::SceneObject& AddBurgerMenu() {
        platform::SceneObject& menu = engine.CreateObject("BurgerMenuCanvas");
        camera->BurgerMenu = menu;
        return menu;
    }
};

TEST_F(CameraScene, WaitsAtTheInitialAltitudeLookingDown) {
    Build(0.1);
    engine.RunFrames(3);
    const glm::vec3 position = camera->Transform().Position();
    EXPECT_NEAR(position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(position.y, 2.8f, 1e-5f);
    EXPECT_NEAR(position.z, 0.0f, 1e-5f);
    // Its +z runs down to the planet centre.
    const glm::vec3 view = camera->Transform().Forward();
    EXPECT_NEAR(view.y, -1.0f, 1e-5f);
}

TEST_F(CameraScene, DescendsLinearlyDuringTheSixSecondApproach) {
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    Build(0.1);
    // Frame k runs at time 0.1 k; the approach began at time 0.
    const int checks[] = {1, 15, 30, 45, 59};
    int frame = 0;
    // The checks are total frame counts, so only the difference is run each time. At k = 30 half
    // the approach is over: 2.8 - 1.756 * 3 / 6 = 1.922 radii.
    for (int k : checks) {
        engine.RunFrames(k - frame);
        frame = k;
        const float elapsed = 0.1f * static_cast<float>(k);
        EXPECT_NEAR(CameraDistance(), 2.8f - (2.8f - NEAR_DISTANCE) * elapsed / 6.0f, 1e-4f) << k;
    }
    engine.RunFrames(3);
    EXPECT_NEAR(CameraDistance(), NEAR_DISTANCE, 1e-5f);
    // This value is a distance from the centre in radii, unlike UlvexEngine::CameraAltitude, which
    // is in km above the surface.
    EXPECT_NEAR(CameraMovement::TargetAltitude(), 1.0439492f, 1e-6f);
}

TEST_F(CameraScene, WithoutAnyPlaceTheCameraStaysFar) {
    // Earth without a fix and no chosen place: the approach never begins.
    Build(0.5);
    // Ten seconds, well past the six an approach would take, so a descent that had begun would
    // show.
    engine.RunFrames(20);
    EXPECT_NEAR(CameraDistance(), 2.8f, 1e-5f);
}

TEST_F(CameraScene, PinchAndWheelChangeTheAltitudeWithinItsBounds) {
    struct Case {
        float startAltitude;
        const char* events;  // script frame 14 is the first frame after the approach
        float wantAltitude;
    };
    const Case cases[] = {
        // Spreading the fingers 200 px over 10 frames zooms in by 200 km.
        {1000, R"({"frame": 14, "pinch": {"center": [640, 500], "from": 100, "to": 300, "frames": 10}})",
         800},
        // Together by 200 px: out by 200 km.
        {1000, R"({"frame": 14, "pinch": {"center": [640, 500], "from": 300, "to": 100, "frames": 10}})",
         1200},
        // At the near bound spreading 100 px changes nothing; together 100 px raises it to 380.
        {280, R"({"frame": 14, "pinch": {"center": [640, 500], "from": 100, "to": 200, "frames": 10}})", 280},
        {280, R"({"frame": 14, "pinch": {"center": [640, 500], "from": 200, "to": 100, "frames": 10}})", 380},
        // A wheel notch (0.1) forward is 10 km in; backwards at the far bound stays there.
        {1000, R"({"frame": 14, "wheel": 0.1}, {"frame": 15, "wheel": 0.3})", 960},
        {2200, R"({"frame": 14, "wheel": -0.5})", 2200},
        {300, R"({"frame": 14, "wheel": 1.0})", 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        ExpectZoomEndsAt(c.startAltitude, CameraMovement::CameraAltitudeNear, c.events, c.wantAltitude);
    }
}

TEST_F(CameraScene, BelowTheNearestAltitudeThePinchChangesTheAltitudeInProportion) {
    struct Case {
        float startAltitude;
        const char* events;
        float wantAltitude;
    };
    // Over a tree whose floor is 8.75 km. From 280 km up a pixel stays a kilometre; below, the same
    // 50 px (half a wheel unit) moves the altitude by 50/280 of itself.
    const Case cases[] = {
        {1000, R"({"frame": 14, "wheel": 0.1})", 990},
        {280, R"({"frame": 14, "wheel": 0.5})", 230},
        {280, R"({"frame": 14, "wheel": -0.5})", 330},
        {300, R"({"frame": 14, "wheel": 0.5})", 250},
        {140, R"({"frame": 14, "wheel": 0.5})", 115},
        {17.5f, R"({"frame": 14, "wheel": 0.5})", 14.375f},
        {17.5f, R"({"frame": 14, "wheel": -0.5})", 20.625f},
        // Fingers 56 px further apart in one frame: a fifth of the altitude.
        {17.5f, R"({"frame": 14, "pinch": {"center": [640, 500], "from": 100, "to": 156, "frames": 1}})",
         14.0f},
        // Still clamped at the floor.
        {9, R"({"frame": 14, "wheel": 1.0})", 8.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startAltitude) + " " + c.events);
        ExpectZoomEndsAt(c.startAltitude, 8.75f, c.events, c.wantAltitude);
    }
}

TEST_F(CameraScene, BelowTheNearestAltitudeTheNearPlaneComesDownWithTheCamera) {
    platform::Engine local;
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    platform::InstallDeviceHooks(local);
    local.SetFixedDeltaTime(0.5);
    local.CreateObject("PlanetModelRoot").AddComponent<EarthMovement>();
    platform::SceneObject& object = local.CreateObject("Main Camera");
    auto& lens = object.AddComponent<platform::Camera>();
    lens.SetNearClipPlane(0.002f);
    object.AddComponent<CameraMovement>();
    local.RunFrames(14);
    ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
    UlvexEngine::CameraAltitudeFloor(17.5f);
    struct Case {
        float km;
        float nearClip;
    };
    // The scene's plane down to the specified nearest altitude, then the same share of the way down.
    const Case cases[] = {{2200, 0.002f}, {280, 0.002f}, {140, 0.001f}, {17.5f, 0.000125f}};
    for (const Case& c : cases) {
        UlvexEngine::CameraAltitude(c.km);
        local.RunFrames(1);
        EXPECT_NEAR(lens.NearClipPlane(), c.nearClip, 1e-6f) << c.km;
        EXPECT_LT(lens.NearClipPlane(), glm::length(object.Transform().Position()) - 1.0f) << c.km;
    }
}

TEST_F(CameraScene, NoZoomDuringTheApproach) {
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    // The wheel turns outwards on purpose: zooming in would be stopped at 280 anyway and prove
    // nothing. After 2.5 s the camera is still descending, yet the altitude already reads as the
    // 280 km it is heading for.
    Build(0.5, R"({"frame": 2, "wheel": -1.0})");
    engine.RunFrames(5);
    EXPECT_FLOAT_EQ(UlvexEngine::CameraAltitude(), 280.0f);
}

TEST_F(CameraScene, GyroscopeTurnsTheViewOnTopOfLookingDown) {
    BuildAfterApproach(R"({"frame": 14, "gyro": [0.1, 0.2, 0.3, 0.9273618]})");
    engine.RunFrame();
    // The script lists x, y, z, w while glm::quat takes w first. The device's x and y change sign,
    // and the result is applied after the 90 degree turn that points the view down.
    const glm::quat want = platform::Rx(90.0f) * glm::quat(0.9273618f, -0.1f, -0.2f, 0.3f);
    const glm::quat got = camera->Transform().Rotation();
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::fabs(glm::dot(got, want)), 1.0f, 1e-5f);
    // The position stays above the centre: looking around turns, it doesn't move.
    EXPECT_NEAR(camera->Transform().Position().y, NEAR_DISTANCE, 1e-5f);
}

TEST_F(CameraScene, MenuButtonHiddenDuringTheApproachShownAfterIt) {
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    Build(0.5);
    platform::SceneObject& menu = AddBurgerMenu();
    engine.RunFrames(3);
    EXPECT_FALSE(menu.ActiveSelf());
    engine.RunFrames(11);
    ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
    // Allows one full frame after the approach for the button to appear.
    engine.RunFrame();
    EXPECT_TRUE(menu.ActiveSelf());
    // While a menu is shown the button is left alone (the menu shows and hides it).
    menu.SetActive(false);
    UlvexEngine::MenuVisible(true);
    engine.RunFrame();
    EXPECT_FALSE(menu.ActiveSelf());
}

TEST_F(CameraScene, WaitingSpinShowsTheMenuButtonInPhoneModeOnly) {
    Build(0.5);
    platform::SceneObject& menu = AddBurgerMenu();
    // With no place chosen the approach never starts, so the button shows from the first frame.
    engine.RunFrame();
    EXPECT_TRUE(menu.ActiveSelf());
    UlvexEngine::VrModeEnabled(true);
    engine.RunFrame();
    EXPECT_FALSE(menu.ActiveSelf());
}

// The menu canvas with a sub-menu canvas under it, the burger menu and the VR panel, as the scene has them.
struct MenuCanvases {
    platform::SceneObject* menu;
    platform::SceneObject* subMenu;
    platform::SceneObject* burger;
    platform::SceneObject* vrOptions;
};

// Takes the camera as a parameter so that a test can wire up one other than the fixture's. Only
// the top menu is switched off; the sub-menu's own flag is left alone, which lets a test see
// whether calling the menu up closes it.
MenuCanvases AddMenus(platform::Engine& engine, CameraMovement& camera) {
    MenuCanvases m{};
    m.menu = &engine.CreateObject("SelectObjectMenu");
    m.menu->AddComponent<platform::Canvas>();
    m.subMenu = &engine.CreateObject("Details", m.menu);
    m.subMenu->AddComponent<platform::Canvas>();
    m.menu->SetActive(false);
    m.burger = &engine.CreateObject("BurgerMenu");
    m.vrOptions = &engine.CreateObject("VrOptions");
    camera.MenuCanvas = m.menu;
    camera.BurgerMenu = m.burger;
    camera.VrOptions = m.vrOptions;
    return m;
}

TEST_F(CameraScene, BackKeyCallsTheMenuUpWithItsSubMenusClosed) {
    BuildAfterApproach(R"({"frame": 15, "key": "Escape"})");
    const MenuCanvases m = AddMenus(engine, *camera);
    // Switched on first so that the check below shows the menu turned it off. The key comes at
    // frame 15, the second of the three frames run here, when the menus are already attached.
    UlvexEngine::PlanetRotationEnabled(true);
    engine.RunFrames(3);
    EXPECT_TRUE(m.menu->ActiveSelf());
    EXPECT_FALSE(m.subMenu->ActiveSelf());
    EXPECT_TRUE(m.burger->ActiveSelf());
    EXPECT_FALSE(m.vrOptions->ActiveSelf());
    EXPECT_TRUE(UlvexEngine::MenuVisible());
    EXPECT_FALSE(UlvexEngine::PlanetRotationEnabled());
}

TEST_F(CameraScene, ASecondMenuKeyAsksWhetherToExitAndYesQuits) {
    planet_testing::MessageBoxRecorder recorder;
    Build(0.5);
    AddMenus(engine, *camera);
    camera->ShowMenu();
    EXPECT_EQ(recorder.Requests().size(), 0u);
    camera->ShowMenu();
    ASSERT_EQ(recorder.Requests().size(), 1u);
    const auto& request = recorder.Requests()[0];
    EXPECT_EQ(request.title, "APPLICATION EXIT");
    EXPECT_EQ(request.message, "ARE YOU SURE YOU WANT TO EXIT?");
    EXPECT_EQ(request.buttonTexts, (std::array<std::string, 4>{"Yes", "No", "", ""}));
    // "No" carries no action, while "Yes" must have one, which is called here by hand in place of
    // a press.
    EXPECT_FALSE(request.buttonActions[1]);
    ASSERT_TRUE(request.buttonActions[0]);
    request.buttonActions[0]();
    EXPECT_TRUE(engine.IsQuitting());
    EXPECT_EQ(engine.ExitCode(), 0);
}

TEST_F(CameraScene, TheMenuKeyLeavesVrModeAndTheIPhoneAsksNothing) {
    planet_testing::MessageBoxRecorder recorder;
    Build(0.5);
    AddMenus(engine, *camera);
    UlvexEngine::VrModeEnabled(true);
    camera->ShowMenu();
    EXPECT_FALSE(UlvexEngine::VrModeEnabled());
    platform::Application::SetPlatformOverride(platform::RuntimePlatform::IPhone);
    camera->ShowMenu();
    // The override is static, so it is lifted before the checks and can't carry over into later
    // tests.
    platform::Application::SetPlatformOverride(std::nullopt);
    EXPECT_EQ(recorder.Requests().size(), 0u);
}

TEST_F(CameraScene, TheBurgerButtonCallsTheMenuUp) {
    Build(0.5);
    platform::SceneObject& cameraObject = engine.CreateObject("Second Camera");
    cameraObject.SetActive(false);
    auto& second = cameraObject.AddComponent<CameraMovement>();
    const MenuCanvases m = AddMenus(engine, second);
    platform::Button& button =
        engine.CreateObject("BurgerMenuButton", m.burger).AddComponent<platform::Button>();
    // The object stays inactive until its menu fields are set and the button exists under the
    // burger menu. No frame runs between this and the click, so activation alone must connect the
    // button to the camera.
    cameraObject.SetActive(true);
    button.OnClick().Invoke();
    EXPECT_TRUE(m.menu->ActiveSelf());
    EXPECT_TRUE(UlvexEngine::MenuVisible());
}

}  // namespace

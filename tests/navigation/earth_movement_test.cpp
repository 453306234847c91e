#include "navigation/earth_movement.h"

#include "navigation/navigation_test_support.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using navigation_test::NorthwardGaze;
using navigation_test::SetEyeRotation;
using planet::EarthMovement;
using planet::Location;
using planet::LocationType;
using planet::UlvexEngine;

const glm::vec3 FORWARD(0.0f, 0.0f, 1.0f);
const glm::vec3 BACK(0.0f, 0.0f, -1.0f);
const glm::quat IDENTITY(1.0f, 0.0f, 0.0f, 0.0f);

float Degrees(double radians) {
    return static_cast<float>(radians * 180.0 / 3.14159265358979323846);
}

// dir(lat, lon) in model space.
glm::vec3 Dir(float lat, float lon) {
    return UlvexEngine::PolarToCartesian(-lat, -lon);
}

class OrbitMath : public ::testing::Test {
protected:
    void SetUp() override { navigation_test::ResetNavigationState(); }
    void TearDown() override { navigation_test::ResetNavigationState(); }
};

// Any distance short of a whole radius: at 1 and beyond the sum would reach or pass the centre.
TEST_F(OrbitMath, StraightDownGazeNeverMovesThePlace) {
    const float places[][2] = {{0, 0}, {10, 20}, {-45, 170}, {60, -120}, {88.5f, 0}};
    for (const auto& p : places) {
        for (float d : {0.0f, 0.01f, 0.15f, 0.9f}) {
            const glm::vec2 moved = EarthMovement::MovePlanet(IDENTITY, p[0], p[1], d, FORWARD);
            EXPECT_NEAR(moved.x, p[0], 1e-3f) << p[0] << "," << p[1] << " d=" << d;
            EXPECT_NEAR(moved.y, p[1], 1e-3f) << p[0] << "," << p[1] << " d=" << d;
        }
    }
}

TEST_F(OrbitMath, TangentGazeMovesByTheArcTangentOfTheDistance) {
    struct Case {
        glm::quat eye;
        float lat, lon, d;
        float wantLat, wantLon;
    };
    const float step = Degrees(std::atan(0.1));
    const Case cases[] = {
        {NorthwardGaze(), 10, 20, 0.1f, 10 + step, 20},
        {NorthwardGaze(), -30, -100, 0.1f, -30 + step, -100},
        // Forward onto local east: along the equator, eastward.
        {platform::Ry(90.0f), 0, 30, 0.1f, 0, 30 + step},
        // Half-way between down and north: the tangential part is sin 45 of the step.
        {platform::Rx(-45.0f), 0, 0, 0.1f,
         Degrees(std::atan2(0.1 * std::sqrt(0.5), 1.0 - 0.1 * std::sqrt(0.5))), 0},
    };
    for (const Case& c : cases) {
        const glm::vec2 moved = EarthMovement::MovePlanet(c.eye, c.lat, c.lon, c.d, FORWARD);
        EXPECT_NEAR(moved.x, c.wantLat, 1e-3f) << c.lat << "," << c.lon;
        EXPECT_NEAR(moved.y, c.wantLon, 1e-3f) << c.lat << "," << c.lon;
    }
}

TEST_F(OrbitMath, MovesEndingAt89DegreesOrBeyondAreRefused) {
    // 88.5 + atan(0.01) = 89.07: refused, the place stays.
    const glm::vec2 refused = EarthMovement::MovePlanet(NorthwardGaze(), 88.5f, 0.0f, 0.01f, FORWARD);
    EXPECT_FLOAT_EQ(refused.x, 88.5f);
    EXPECT_FLOAT_EQ(refused.y, 0.0f);
    // Only the resulting latitude is tested: a step of 0.05 crosses the pole onto longitude 180.
    const glm::vec2 beyond = EarthMovement::MovePlanet(NorthwardGaze(), 88.5f, 0.0f, 0.05f, FORWARD);
    EXPECT_NEAR(beyond.x, 180.0f - 88.5f - Degrees(std::atan(0.05)), 1e-3f);
    EXPECT_NEAR(beyond.x, 88.64f, 0.01f);
    EXPECT_NEAR(std::fabs(beyond.y), 180.0f, 1e-3f);
    // The same guard in the south.
    const glm::vec2 south = EarthMovement::MovePlanet(NorthwardGaze(), -88.5f, 0.0f, 0.01f, BACK);
    EXPECT_FLOAT_EQ(south.x, -88.5f);
}

TEST_F(OrbitMath, JumpWithStraightDownGazeLandsExactlyUnderTheCamera) {
    const float places[][2] = {{10, 20}, {-35.266666f, 149.13333f}, {51.5f, -0.083333f}, {0, 180}};
    for (const auto& p : places) {
        EarthMovement::SetLocation(Location(p[0], p[1], LocationType::City));
        EXPECT_NEAR(EarthMovement::ActLat(), p[0], 1e-3f);
        EXPECT_NEAR(std::remainder(EarthMovement::ActLon() - p[1], 360.0f), 0.0f, 1e-3f);
    }
    // The North Pole itself: the guard keeps the exact pole.
    EarthMovement::SetLocation(Location(90, 90, LocationType::SpecialPlace));
    EXPECT_FLOAT_EQ(EarthMovement::ActLat(), 90.0f);
    EXPECT_FLOAT_EQ(EarthMovement::ActLon(), 90.0f);
}

TEST_F(OrbitMath, JumpPutsThePlaceAheadOfTheGaze) {
    SetEyeRotation(NorthwardGaze());
    EarthMovement::SetLocation(Location(10, 20, LocationType::City));
    // The chosen place lies atan(0.1) = 5.71 degrees ahead, to the north.
    EXPECT_NEAR(EarthMovement::ActLat(), 4.29f, 0.01f);
    EXPECT_NEAR(EarthMovement::ActLon(), 20.0f, 1e-3f);
    // None is no jump.
    EarthMovement::SetLocation(std::nullopt);
    EXPECT_NEAR(EarthMovement::ActLat(), 4.29f, 0.01f);
}

TEST_F(OrbitMath, EyeRotationMirrorsTheAttitudeAndFallsBackToIdentity) {
    EXPECT_EQ(EarthMovement::GetEyeRotation(false), IDENTITY);  // no gyroscope: all zero
    platform::SystemInfo::SetSupportsGyroscope(true);
    platform::Gyro::SetEnabled(true);
    platform::Gyro::SetSensorAttitude(glm::quat(0.5f, 0.1f, 0.2f, 0.3f));  // w, x, y, z
    const glm::quat eye = EarthMovement::GetEyeRotation(false);
    EXPECT_FLOAT_EQ(eye.x, -0.1f);
    EXPECT_FLOAT_EQ(eye.y, -0.2f);
    EXPECT_FLOAT_EQ(eye.z, 0.3f);
    EXPECT_FLOAT_EQ(eye.w, 0.5f);
    // VR mode without a running runtime: the identity, whatever the gyroscope says.
    EXPECT_EQ(EarthMovement::GetEyeRotation(true), IDENTITY);
}

// Seen in a process of its own, before any reset: the first frame reinitialises, no approach has begun,
// the place is (0, 0), and a new instance carries the speeds a scene may override.
TEST(FreshStart, OrbitMovementStartsReinitialisingWithNoApproachAndItsDefaultSpeeds) {
    test_support::ExpectInFreshProcess([](test_support::Mismatches& m) {
        m.Expect("Reinitialize", EarthMovement::Reinitialize, true);
        m.Expect("AnimationDuration", EarthMovement::AnimationDuration, 6.0f);
        if (!std::isnan(EarthMovement::AnimationStartTime)) {
            m.Fail("AnimationStartTime is " + std::to_string(EarthMovement::AnimationStartTime) +
                   ", wants NaN");
        }
        m.Expect("actLat", EarthMovement::ActLat(), 0.0f);
        m.Expect("actLon", EarthMovement::ActLon(), 0.0f);
        platform::Engine engine;
        const EarthMovement& earth = engine.CreateObject("PlanetModelRoot").AddComponent<EarthMovement>();
        m.Expect("StartupAnimationSpeed", earth.StartupAnimationSpeed, 15.0f);
        m.Expect("MovementSpeed", earth.MovementSpeed, 0.002f);
    });
}

using OrbitScene = navigation_test::PlanetSceneTest;

// The planet's rotation puts dir(actLat, actLon) on +y, local east on +x and local north on +z.
void ExpectPlaceUnderCamera(const EarthMovement& earth) {
    const float lat = EarthMovement::ActLat();
    const float lon = EarthMovement::ActLon();
    const glm::quat rotation = earth.Transform().Rotation();
    const glm::vec3 up = rotation * Dir(lat, lon);
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    const glm::vec3 north = rotation * glm::normalize(Dir(lat + 0.01f, lon) - Dir(lat, lon));
    EXPECT_NEAR(north.z, 1.0f, 1e-3f);
    const glm::vec3 east = rotation * glm::normalize(Dir(lat, lon + 0.01f) - Dir(lat, lon));
    EXPECT_NEAR(east.x, 1.0f, 1e-3f);
    EXPECT_EQ(earth.Transform().Position(), glm::vec3(0.0f));
}

TEST_F(OrbitScene, WithoutATargetThePlanetSpinsAlongTheEquator) {
    Build(0.1);
    engine.RunFrames(10);
    EXPECT_TRUE(UlvexEngine::PlanetStartupAnimation());
    EXPECT_TRUE(std::isnan(EarthMovement::AnimationStartTime));
    EXPECT_FLOAT_EQ(EarthMovement::ActLat(), 0.0f);
    // 15 degrees per second westwards from longitude 0, wrapped into [0, 360).
    EXPECT_NEAR(EarthMovement::ActLon(), 360.0f - 15.0f, 1e-3f);
    ExpectPlaceUnderCamera(*earth);
}

TEST_F(OrbitScene, ApproachReachesTheTargetAfterSixSeconds) {
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    Build(0.1);
    engine.RunFrame();
    // The approach begins on the first frame, one frame back: t = 0.1 / 6.
    EXPECT_FLOAT_EQ(EarthMovement::AnimationStartTime, 0.0f);
    const float t = 0.1f / 6.0f;
    EXPECT_NEAR(EarthMovement::ActLat(), 10.0f * t, 1e-4f);
    EXPECT_NEAR(EarthMovement::ActLon(), 358.5f - (358.5f - 20.0f) * t, 1e-3f);
    ExpectPlaceUnderCamera(*earth);

    engine.RunFrames(59);  // time 6.0: t = 1, still approaching
    EXPECT_TRUE(UlvexEngine::PlanetStartupAnimation());
    EXPECT_NEAR(EarthMovement::ActLat(), 10.0f, 1e-3f);
    EXPECT_NEAR(EarthMovement::ActLon(), 20.0f, 1e-3f);
    engine.RunFrame();  // time 6.1: done, the target under the camera
    EXPECT_FALSE(UlvexEngine::PlanetStartupAnimation());
    EXPECT_NEAR(EarthMovement::ActLat(), 10.0f, 1e-3f);
    EXPECT_NEAR(EarthMovement::ActLon(), 20.0f, 1e-3f);
    ExpectPlaceUnderCamera(*earth);

    // Afterwards a jump takes effect at once, and nothing animates it.
    EarthMovement::SetLocation(Location(-20, 40, LocationType::City));
    engine.RunFrames(3);
    EXPECT_NEAR(EarthMovement::ActLat(), -20.0f, 1e-3f);
    EXPECT_NEAR(EarthMovement::ActLon(), 40.0f, 1e-3f);
}

TEST_F(OrbitScene, ShownMenuHoldsAWaitingPlanetBack) {
    UlvexEngine::MenuVisible(true);
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    Build(0.1);
    engine.RunFrames(5);
    EXPECT_TRUE(std::isnan(EarthMovement::AnimationStartTime));
    EXPECT_FLOAT_EQ(EarthMovement::ActLat(), 0.0f);
    UlvexEngine::MenuVisible(false);
    engine.RunFrame();
    EXPECT_FALSE(std::isnan(EarthMovement::AnimationStartTime));
}

// The menu key pressed during the approach (script frame 2, engine frame 3 at 1.5 s; orbit movement has
// run by then, so the menu holds the planet from frame 4 on). While the menu is up the planet shows the
// spin and the approach's clock runs on, for the camera too; the menu closes after engine frame `closeAfter`.
struct MenuCase {
    const char* name;
    int closeAfter;
    bool approachEndedOnClose;
};

class MenuDuringApproach : public OrbitScene, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuDuringApproach, HoldsThePlanetOnTheSpinWhileTheClockRuns) {
    const MenuCase& c = GetParam();
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    Build(0.5, R"({"frame": 2, "key": "Escape"})");
    engine.RunFrames(3);
    ASSERT_TRUE(UlvexEngine::MenuVisible());
    // Frame 3 still approached: t = 1.5 / 6 from the spin's 337.5.
    EXPECT_NEAR(EarthMovement::ActLat(), 2.5f, 1e-4f);
    for (int frame = 4; frame <= c.closeAfter; ++frame) {
        engine.RunFrame();
        const float time = 0.5f * static_cast<float>(frame);
        EXPECT_TRUE(UlvexEngine::PlanetStartupAnimation()) << frame;
        EXPECT_FLOAT_EQ(EarthMovement::ActLat(), 0.0f) << frame;
        EXPECT_NEAR(EarthMovement::ActLon(), 360.0f - 15.0f * time, 1e-3f) << frame;
        ExpectPlaceUnderCamera(*earth);
        if (time < 6.0f) {
            EXPECT_NEAR(CameraDistance(),
                        2.8f - (2.8f - planet::CameraMovement::TargetAltitude()) * time / 6.0f, 1e-4f)
                << frame;
        }
    }
    UlvexEngine::MenuVisible(false);
    engine.RunFrame();
    const float time = 0.5f * static_cast<float>(c.closeAfter + 1);
    EXPECT_EQ(UlvexEngine::PlanetStartupAnimation(), !c.approachEndedOnClose);
    if (c.approachEndedOnClose) {
        // Past the approach's end: the target under the camera at once.
        EXPECT_NEAR(EarthMovement::ActLat(), 10.0f, 1e-3f);
        EXPECT_NEAR(EarthMovement::ActLon(), 20.0f, 1e-3f);
    } else {
        // On along the approach begun at time 0, not restarted by the menu.
        const float t = time / 6.0f;
        const float spin = 360.0f - 15.0f * time;
        EXPECT_NEAR(EarthMovement::ActLat(), 10.0f * t, 1e-3f);
        EXPECT_NEAR(EarthMovement::ActLon(), spin - (spin - 20.0f) * t, 1e-3f);
    }
    ExpectPlaceUnderCamera(*earth);
}

INSTANTIATE_TEST_SUITE_P(OrbitScene, MenuDuringApproach,
                         ::testing::Values(MenuCase{"ClosedBeforeItsEnd", 8, false},
                                           MenuCase{"ClosedAfterItsEnd", 14, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(OrbitScene, ReinitialiseResetsTheSettingsAndRestartsTheSpin) {
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    Build(0.5);
    engine.RunFrames(14);
    ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
    UlvexEngine::CameraAltitude(1500.0f);
    UlvexEngine::OrbitalDistance(planet::PlanetOrbitalDistance::Far);
    UlvexEngine::PlanetRotationEnabled(true);
    planet::LocationService::ResetLocation();

    EarthMovement::Reinitialize = true;
    engine.RunFrame();
    EXPECT_FALSE(EarthMovement::Reinitialize);
    EXPECT_TRUE(UlvexEngine::PlanetStartupAnimation());
    EXPECT_FLOAT_EQ(UlvexEngine::CameraAltitude(), 280.0f);
    EXPECT_EQ(UlvexEngine::OrbitalDistance(), planet::PlanetOrbitalDistance::Near);
    EXPECT_FALSE(UlvexEngine::PlanetRotationEnabled());
    EXPECT_TRUE(std::isnan(EarthMovement::AnimationStartTime));
    // The spin starts again from longitude 0: one frame of 0.5 s at 15 degrees per second.
    EXPECT_FLOAT_EQ(EarthMovement::ActLat(), 0.0f);
    EXPECT_NEAR(EarthMovement::ActLon(), 352.5f, 1e-4f);
}

// Touch state left from before a reinitialise, looking due north so that any movement shows: a finger down
// when it came (lifted during the approach, which reads no swipe), a glide under way, or a swipe factor kept
// by VR mode (where no swipe step runs). None of it may move the planet once the new approach is over.
struct ReinitTouchCase {
    const char* name;
    const char* events;  // from script frame 69, the first free frame
    int reinitAfter;     // engine frame
    int vrFrom;          // engine frame after which VR mode is on; 0: phone mode throughout
};

class ReinitTouch : public OrbitScene, public ::testing::WithParamInterface<ReinitTouchCase> {};

TEST_P(ReinitTouch, NothingFromBeforeMovesThePlanetAfterTheNewApproach) {
    const double dt = 0.1;
    const ReinitTouchCase& c = GetParam();
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    Build(dt, std::string(R"({"frame": 0, "gyro": [0.70710678, 0, 0, 0.70710678]}, )") + c.events);
    engine.RunFrames(69);
    ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
    for (int frame = 70; frame <= c.reinitAfter; ++frame) {
        engine.RunFrame();
        if (frame == c.vrFrom) {
            UlvexEngine::VrModeEnabled(true);
        }
    }
    ASSERT_NE(EarthMovement::ActLat(), 10.0f - Degrees(std::atan(0.15)));  // the touch moved the place
    EarthMovement::Reinitialize = true;
    engine.RunFrames(62);
    ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
    const float lat = EarthMovement::ActLat();
    const float lon = EarthMovement::ActLon();
    if (c.vrFrom == 0) {
        engine.RunFrames(20);
        EXPECT_FLOAT_EQ(EarthMovement::ActLat(), lat);
        EXPECT_FLOAT_EQ(EarthMovement::ActLon(), lon);
    } else {
        // Base speed: a factor of 1 + 0.5 a with a = 0.
        UlvexEngine::PlanetRotationEnabled(true);
        earth->MovePlayer(NorthwardGaze());
        EXPECT_NEAR(EarthMovement::ActLat(), lat + Degrees(std::atan(0.002 * dt)), 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    OrbitScene, ReinitTouch,
    ::testing::Values(ReinitTouchCase{"FingerDown",
                                      R"({"frame": 69, "touch": "begin", "id": 0, "pos": [640, 500]},
                                         {"frame": 70, "touch": "move", "id": 0, "pos": [640, 450]},
                                         {"frame": 71, "touch": "move", "id": 0, "pos": [640, 400]},
                                         {"frame": 80, "touch": "end", "id": 0, "pos": [640, 400]})",
                                      74, 0},
                      ReinitTouchCase{"Gliding",
                                      R"({"frame": 69, "drag": {"id": 0, "from": [640, 500],
                                          "to": [640, 400], "frames": 10}})",
                                      83, 0},
                      ReinitTouchCase{"SwipeFactorKeptInVr",
                                      R"({"frame": 69, "touch": "begin", "id": 0, "pos": [640, 500]},
                                         {"frame": 70, "touch": "move", "id": 0, "pos": [640, 450]},
                                         {"frame": 71, "touch": "move", "id": 0, "pos": [640, 400]},
                                         {"frame": 76, "touch": "end", "id": 0, "pos": [640, 400]})",
                                      78, 74}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(OrbitScene, MoonAndMarsApproachTheirDefaultPlace) {
    struct Case {
        const char* model;
        float lat, lon;
    };
    const Case cases[] = {{"Model2_Moon", 0.67409f, 23.47298f}, {"Model2_Mars", 18.33993f, 77.0567f}};
    platform::LocationService::SetDesktopFix(48.85f, 2.35f);
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    Build(0.5);
    for (const Case& c : cases) {
        planet::Planet::SetCurrentPlanet(c.model);
        EarthMovement::Reinitialize = true;
        engine.RunFrames(14);
        EXPECT_FALSE(UlvexEngine::PlanetStartupAnimation()) << c.model;
        EXPECT_NEAR(EarthMovement::ActLat(), c.lat, 1e-3f) << c.model;
        EXPECT_NEAR(EarthMovement::ActLon(), c.lon, 1e-3f) << c.model;
    }
}

TEST_F(OrbitScene, VrRotationMovesAlongTheGazeOnlyWhileSwitchedOn) {
    planet::LocationService::SetLocation(Location(0, 0, LocationType::City));
    Build(0.5);
    engine.RunFrames(14);
    ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
    UlvexEngine::VrModeEnabled(true);
    const float before = EarthMovement::ActLat();
    earth->MovePlayer(NorthwardGaze());
    EXPECT_FLOAT_EQ(EarthMovement::ActLat(), before);  // rotation off: no movement

    UlvexEngine::PlanetRotationEnabled(true);
    UlvexEngine::RotationSpeed(planet::PlanetRotationSpeed::Fast);
    UlvexEngine::OrbitalDistance(planet::PlanetOrbitalDistance::Far);
    earth->MovePlayer(NorthwardGaze());
    // 0.002 * (1 + 0) * L(2200 km) = 4 * s = 3 * dt = 0.5.
    EXPECT_NEAR(EarthMovement::ActLat(), before + Degrees(std::atan(0.002 * 4 * 3 * 0.5)), 1e-4f);
}

TEST_F(OrbitScene, BelowTheNearestAltitudeTheSpeedFallsWithTheAltitude) {
    planet::LocationService::SetLocation(Location(0, 0, LocationType::City));
    Build(0.5);
    engine.RunFrames(14);
    ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
    // With the menu shown and rotation on, the place moves along the gaze at the phone-mode altitude.
    UlvexEngine::MenuVisible(true);
    UlvexEngine::PlanetRotationEnabled(true);
    UlvexEngine::CameraAltitudeFloor(17.5f);
    struct Case {
        float km;
        double factor;  // of the base speed 0.002 radii a second
    };
    const Case cases[] = {{1240, 2.5}, {280, 1.0}, {140, 0.5}, {17.5f, 0.0625}};
    for (const Case& c : cases) {
        UlvexEngine::CameraAltitude(c.km);
        const float before = EarthMovement::ActLat();
        earth->MovePlayer(NorthwardGaze());
        EXPECT_NEAR(EarthMovement::ActLat(), before + Degrees(std::atan(0.002 * c.factor * 0.5)), 1e-5f)
            << c.km;
    }
}

// Drags the finger a tenth of the screen down while looking due north, then lets it glide to rest: the place
// moves north along its meridian by atan(d) per frame, d = 0.002 (1 + a/2) dt with the swipe acceleration a.
// A drag of `moves` steps of `step` px (negative: upwards) from frame 69, 50 per screen height of 1000 px.
struct SwipeCase {
    const char* name;
    int step;
    int moves;
};

class Swipe : public OrbitScene, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(Swipe, MovesThePlaceAlongTheGaze) {
    const double dt = 0.1;
    const SwipeCase& c = GetParam();
    planet::LocationService::SetLocation(Location(10, 20, LocationType::City));
    // Engine frame 70 (script frame 69): the finger lands; `moves` moves; lifted the frame after.
    Build(dt, R"({"frame": 0, "gyro": [0.70710678, 0, 0, 0.70710678]},
                {"frame": 69, "drag": {"id": 0, "from": [640, 500], "to": [640, )" +
                  std::to_string(500 - c.step * c.moves) + R"(], "frames": )" + std::to_string(c.moves) +
                  "}}");
    engine.RunFrames(69);
    ASSERT_FALSE(UlvexEngine::PlanetStartupAnimation());
    const float lat0 = EarthMovement::ActLat();
    const float lon0 = EarthMovement::ActLon();
    // The approach targets a place ahead of the northward gaze.
    EXPECT_NEAR(lat0, 10.0f - Degrees(std::atan(0.15)), 1e-3f);

    const double perMove = 0.05 * c.step;
    std::vector<double> accelerations;
    for (int j = 0; j <= c.moves; ++j) {
        accelerations.push_back(perMove * j);
    }
    // After release: 5 per second (0.5 per frame) towards 0, from either side.
    const double released = perMove * c.moves;
    for (double a = released; std::fabs(a) > 1e-9;) {
        a = a > 0 ? std::max(0.0, a - 0.5) : std::min(0.0, a + 0.5);
        accelerations.push_back(a);
    }
    double expected = lat0;
    for (double a : accelerations) {
        // A factor below zero (acceleration under -2) turns the motion round.
        expected += Degrees(std::atan(0.002 * (1.0 + 0.5 * a) * dt));
    }
    engine.RunFrames(static_cast<int>(accelerations.size()));
    EXPECT_NEAR(EarthMovement::ActLat(), expected, 1e-4);
    EXPECT_NEAR(EarthMovement::ActLon(), lon0, 1e-3f);
    ExpectPlaceUnderCamera(*earth);
    // At rest: no further movement.
    engine.RunFrames(5);
    EXPECT_NEAR(EarthMovement::ActLat(), expected, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(OrbitScene, Swipe,
                         ::testing::Values(SwipeCase{"Down", 10, 10},
                                           SwipeCase{"UpFastEnoughToReverse", -10, 16}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace

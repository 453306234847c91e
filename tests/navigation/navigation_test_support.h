#pragma once

#include "navigation/camera_movement.h"
#include "navigation/earth_movement.h"
#include "navigation/location_service.h"
#include "navigation/planet.h"
#include "navigation/ulvex_engine.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/device/devices.h"
#include "platform/device/gyro.h"
#include "platform/device/input.h"
#include "platform/device/location_service.h"
#include "platform/device/screen.h"
#include "platform/device/scripted_input.h"
#include "platform/device/system_info.h"
#include "platform/host/device_hooks.h"
#include "platform/math/rotation.h"
#include "platform/render/camera.h"
#include "platform/xr/xr_general_settings.h"
#include "platform/xr/xr_runtime.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <string>

namespace navigation_test {

// Every process-wide value the navigation behaviours and the device keep, back to a fresh start.
inline void ResetNavigationState() {
    planet::UlvexEngine::ResetSettings();
    planet::EarthMovement::ResetState();
    planet::LocationService::ResetState();
    planet::Planet::SetCurrentPlanet("Model2_Earth");
    platform::Devices::Reset();
    platform::Screen::SetSize(1280, 1000);
    platform::Time::SetFixedDeltaTime(0.0);
    platform::XrGeneralSettings::Configure(platform::XrSetup::Stereo);
    platform::XrRuntime::ResetParameters();
    planet::CameraMovement::StopXR = nullptr;
}

// Makes the phone-mode eye rotation read `eye`: the gyroscope reports the attitude that mirrors into it.
inline void SetEyeRotation(const glm::quat& eye) {
    platform::SystemInfo::SetSupportsGyroscope(true);
    platform::Gyro::SetEnabled(true);
    platform::Gyro::SetSensorAttitude(glm::quat(eye.w, -eye.x, -eye.y, eye.z));
}

// The eye turned so that its forward axis runs along local north (the place's frame is east, north, down).
inline glm::quat NorthwardGaze() {
    return platform::Rx(-90.0f);
}

// The planet scene's moving parts: the planet root with orbit movement, then the camera, so that orbit
// movement runs first in each frame.
class PlanetSceneTest : public ::testing::Test {
protected:
    void SetUp() override { ResetNavigationState(); }
    void TearDown() override { ResetNavigationState(); }

    // Optional script first, then the objects; frame k of the script is engine frame k + 1.
    void Build(double dt, const std::string& scriptEvents = {}) {
        if (!scriptEvents.empty()) {
            platform::ScriptedInput::Parse("{\"events\": [" + scriptEvents + "]}", "test");
        }
        platform::InstallDeviceHooks(engine);
        engine.SetFixedDeltaTime(dt);
        platform::SceneObject& root = engine.CreateObject("PlanetModelRoot");
        root.SetTag("PlanetModelRoot");
        earth = &root.AddComponent<planet::EarthMovement>();
        platform::SceneObject& cameraObject = engine.CreateObject("Main Camera");
        cameraObject.SetTag(platform::Camera::MAIN_CAMERA_TAG);
        cameraObject.AddComponent<platform::Camera>();
        camera = &cameraObject.AddComponent<planet::CameraMovement>();
    }

    // Distance of the camera from the planet centre, in planet radii.
    float CameraDistance() const { return glm::length(camera->Transform().Position()); }

    platform::Engine engine;
    planet::EarthMovement* earth = nullptr;
    planet::CameraMovement* camera = nullptr;
};

}  // namespace navigation_test

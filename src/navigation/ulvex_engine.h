#pragma once

#include "navigation/touch_input.h"
#include "navigation/viewer_settings_types.h"
#include "platform/core/behaviour.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace planet {

// Base behaviour of the viewer's scripts: the shared viewer settings (in memory only, defaults at every
// start), each instance's touch state, the coordinate conventions and the common creation step.
class UlvexEngine : public platform::Behaviour {
public:
    static constexpr float CameraAltitudeNear = 280.0f;
    static constexpr float CameraAltitudeMiddle = 1000.0f;
    static constexpr float CameraAltitudeFar = 2200.0f;

    static bool PlanetRotationEnabled() { return planetRotationEnabled; }
    static void PlanetRotationEnabled(bool value) { planetRotationEnabled = value; }
    static PlanetRotationSpeed RotationSpeed() { return rotationSpeed; }
    static void RotationSpeed(PlanetRotationSpeed value) { rotationSpeed = value; }
    static PlanetOrbitalDistance OrbitalDistance() { return orbitalDistance; }
    static void OrbitalDistance(PlanetOrbitalDistance value) { orbitalDistance = value; }
    static bool MenuVisible() { return menuVisible; }
    static void MenuVisible(bool value) { menuVisible = value; }
    static bool PlanetStartupAnimation() { return planetStartupAnimation; }
    static void PlanetStartupAnimation(bool value) { planetStartupAnimation = value; }
    static bool VrModeEnabled() { return vrModeEnabled; }
    static void VrModeEnabled(bool value) { vrModeEnabled = value; }
    // In VR mode the orbital distance picks the altitude; otherwise the stored phone-mode value.
    static float CameraAltitude();
    // Stores the value clamped to [CameraAltitudeNear, CameraAltitudeFar].
    static void CameraAltitude(float kilometres);

    static bool IsStartupAnimationActive() { return planetStartupAnimation; }
    static bool IsVrModeEnabled() { return vrModeEnabled; }

    // (a, b) in degrees: a = atan2(-y, sqrt(x^2 + z^2)), b = atan2(x, z). Geographic (lat, lon) is its
    // negation.
    static glm::vec2 CartesianToPolar(const glm::vec3& point);
    // E(a, b, 0) * forward. dir(lat, lon) = PolarToCartesian(-lat, -lon).
    static glm::vec3 PolarToCartesian(float lat, float lon);

    // Back to the values of a fresh start (tests; the viewer itself never resets them as a whole).
    static void ResetSettings();

    // The common creation step: screen never sleeps, gyroscope and compass on, touch state reset.
    // Subclasses with their own creation work call this first.
    void OnCreate() override;

protected:
    planet::TouchInput TouchInput;

private:
    static inline bool planetRotationEnabled = false;
    static inline PlanetRotationSpeed rotationSpeed = PlanetRotationSpeed::Slow;
    static inline PlanetOrbitalDistance orbitalDistance = PlanetOrbitalDistance::Near;
    static inline bool menuVisible = false;
    static inline bool planetStartupAnimation = false;
    static inline bool vrModeEnabled = false;
    static inline float cameraAltitude = CameraAltitudeNear;
};

}  // namespace planet

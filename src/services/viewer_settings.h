#pragma once

#include "services/viewer_settings_types.h"

namespace planet {

// The shared viewer settings: process-wide, in memory only, defaults at every start. They sit beneath the
// subsystems because the surface engine reads the VR and start-up flags too; the viewer's behaviours see
// them through UlvexEngine.
class ViewerSettings {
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

    // Back to the values of a fresh start (tests; the viewer itself never resets them as a whole).
    static void ResetSettings();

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

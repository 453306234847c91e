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

    static bool PlanetRotationEnabled() { return values.planetRotationEnabled; }
    static void PlanetRotationEnabled(bool value) { values.planetRotationEnabled = value; }
    static PlanetRotationSpeed RotationSpeed() { return values.rotationSpeed; }
    static void RotationSpeed(PlanetRotationSpeed value) { values.rotationSpeed = value; }
    static PlanetOrbitalDistance OrbitalDistance() { return values.orbitalDistance; }
    static void OrbitalDistance(PlanetOrbitalDistance value) { values.orbitalDistance = value; }
    static bool MenuVisible() { return values.menuVisible; }
    static void MenuVisible(bool value) { values.menuVisible = value; }
    static bool PlanetStartupAnimation() { return values.planetStartupAnimation; }
    static void PlanetStartupAnimation(bool value) { values.planetStartupAnimation = value; }
    static bool VrModeEnabled() { return values.vrModeEnabled; }
    static void VrModeEnabled(bool value) { values.vrModeEnabled = value; }
    // In VR mode the orbital distance picks the altitude; otherwise the stored phone-mode value.
    static float CameraAltitude();
    // Stores the value clamped to [CameraAltitudeFloor, CameraAltitudeFar].
    static void CameraAltitude(float kilometres);
    // The nearest altitude the camera comes down to: CameraAltitudeNear over a tree of the shipped depth,
    // lower over a deeper one, whose deepest level only shows nearer the ground. The shown planet's model
    // sets it; the stored altitude is kept at or above it.
    static float CameraAltitudeFloor() { return values.cameraAltitudeFloor; }
    // Takes `kilometres`, at most CameraAltitudeNear.
    static void CameraAltitudeFloor(float kilometres);

    static bool IsStartupAnimationActive() { return values.planetStartupAnimation; }
    static bool IsVrModeEnabled() { return values.vrModeEnabled; }

    // Back to the values of a fresh start (tests; the viewer itself never resets them as a whole).
    static void ResetSettings();

private:
    // A fresh start's values, written only here: the process starts from them and ResetSettings returns to
    // them.
    struct Values {
        bool planetRotationEnabled = false;
        PlanetRotationSpeed rotationSpeed = PlanetRotationSpeed::Slow;
        PlanetOrbitalDistance orbitalDistance = PlanetOrbitalDistance::Near;
        bool menuVisible = false;
        bool planetStartupAnimation = false;
        bool vrModeEnabled = false;
        float cameraAltitude = CameraAltitudeNear;
        float cameraAltitudeFloor = CameraAltitudeNear;
    };
    static Values values;
};

inline ViewerSettings::Values ViewerSettings::values;

}  // namespace planet

#include "services/viewer_settings.h"

#include "platform/math/mathf.h"

namespace planet {

float ViewerSettings::CameraAltitude() {
    if (vrModeEnabled) {
        switch (orbitalDistance) {
            case PlanetOrbitalDistance::Near:
                return CameraAltitudeNear;
            case PlanetOrbitalDistance::Middle:
                return CameraAltitudeMiddle;
            case PlanetOrbitalDistance::Far:
                return CameraAltitudeFar;
        }
    }
    return cameraAltitude;
}

void ViewerSettings::CameraAltitude(float kilometres) {
    cameraAltitude = platform::Clamp(kilometres, CameraAltitudeNear, CameraAltitudeFar);
}

void ViewerSettings::ResetSettings() {
    planetRotationEnabled = false;
    rotationSpeed = PlanetRotationSpeed::Slow;
    orbitalDistance = PlanetOrbitalDistance::Near;
    menuVisible = false;
    planetStartupAnimation = false;
    vrModeEnabled = false;
    cameraAltitude = CameraAltitudeNear;
}

}  // namespace planet

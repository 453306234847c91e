#pragma once

#include "navigation/ulvex_engine.h"
#include "platform/core/handle.h"

#include <optional>

namespace platform {
class SceneObject;
}

namespace planet {

// The viewer's camera: sits above the planet at the distance the altitude gives and looks down at its
// centre, descends with the startup approach, zooms by pinch and wheel and looks around with the phone's
// gyroscope (or, in VR mode, the head). The menu key calls the planet menu up.
class CameraMovement : public UlvexEngine {
public:
    // Kilometres per planet radius, for every planet.
    static constexpr float EarthRadius = 6371.0f;
    // 1 / EarthRadius as a 32-bit float.
    static constexpr float INVERSE_EARTH_RADIUS = 0.00015696124f;
    static constexpr float VrOptionsMinDistance = 1.0f;
    static constexpr float VrOptionsMaxDistance = 10.0f;
    static constexpr float VrOptionsPopupAngle = 15.0f;

    // The planet menu's root canvas.
    platform::Handle<platform::SceneObject> MenuCanvas;
    // The small canvas with the on-screen menu button.
    platform::Handle<platform::SceneObject> BurgerMenu;
    // The VR options panel; may be absent.
    platform::Handle<platform::SceneObject> VrOptions;
    // Seconds of the popup's fly-in and fly-out.
    float VrOptionsAnimationDuration = 0.2f;
    // Camera distance from the planet centre, in planet radii, before and at the start of the approach.
    float InitialAltitude = 2.8f;

    // The camera's distance from the planet centre at the current altitude, in planet radii.
    static float TargetAltitude() { return CameraAltitude() * INVERSE_EARTH_RADIUS + 1.0f; }

    void OnCreate() override;
    void OnUpdate() override;

    // The menu key: the back key (Escape) calls the menu up.
    void HandleInput();
    // The camera's distance from the planet centre for this frame; applies pinch and wheel zoom.
    float ComputeCameraAltitude();
    // The on-screen menu button's visibility and the gyroscope (or head) look-around.
    void LookAround();
    // The VR options popup: hidden whenever it may not show.
    void ShowOptions();
    // Calls the planet menu up, closing its sub-menus and leaving VR mode (the menu button's click handler);
    // with the menu already up it asks whether to exit.
    void ShowMenu();
    // "ARE YOU SURE YOU WANT TO EXIT?"; nothing on the iPhone.
    void ShowExitApp();

private:
    void SetBurgerMenuShown(bool shown);

    // Seconds since the popup's fly-in began; none while it is not flying in.
    std::optional<float> VrOptionsFadeInStart;
};

}  // namespace planet

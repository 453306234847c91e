#pragma once

#include "navigation/ulvex_engine.h"
#include "platform/core/handle.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace platform {
class Camera;
class HeadTracking;
class SceneObject;
}  // namespace platform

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
    // The altitude, km, that a pinch of `pixels` (positive zooming in) leaves from `altitude`, before the
    // setter's clamp: a kilometre a pixel from CameraAltitudeNear up, and below it a share of the altitude
    // (altitude / CameraAltitudeNear kilometres a pixel), so a deep tree's floor is not crossed at one pinch.
    static float ZoomedAltitude(float altitude, float pixels);

    // Stops the XR runtime for a camera when the menu is called up in VR mode; the VR subsystem sets it.
    static inline void (*StopXR)(platform::Camera* camera) = nullptr;
    // The camera's head-tracking component, kept at creation; off except in VR mode.
    static inline platform::Handle<platform::HeadTracking> HeadTracking;

    void OnCreate() override;
    void OnUpdate() override;

    // The viewer's gear scans a new profile, new optics are reloaded, and the back key (Escape) or the
    // viewer's close button calls the menu up.
    void HandleInput();
    // The camera's distance from the planet centre for this frame; applies pinch and wheel zoom.
    float ComputeCameraAltitude();
    // The on-screen menu button's visibility and the gyroscope (or head) look-around.
    void LookAround();
    // The VR options popup: flies in when the user looks up in VR mode, away when they look down, and
    // while it is shown the gaze pointer sends enter, exit and click to what the view rests on.
    void ShowOptions();
    // Calls the planet menu up, closing its sub-menus and leaving VR mode (the menu button's click handler);
    // with the menu already up it asks whether to exit.
    void ShowMenu();
    // "ARE YOU SURE YOU WANT TO EXIT?"; nothing on the iPhone.
    void ShowExitApp();

    // The object the gaze pointer is on; none when it is on nothing.
    platform::SceneObject* GazedAt() const { return GazedAtObject.Get(); }

private:
    void SetBurgerMenuShown(bool shown);
    // Below the specified nearest altitude the near plane comes down with the camera, keeping the share of
    // the way to the ground it has there: the ground under a deeper tree's floor stays in front of it.
    void FollowNearPlane(float distance);
    void PlacePanel(platform::SceneObject& panel, float distance, bool orient);
    void Gaze();
    // Exit to the gazed-at object, if any: the panel hid under it.
    void LeaveGaze();

    platform::Handle<platform::Camera> camera;
    float sceneNearClip = 0.0f;  // the scene's near plane, for altitudes at or above CameraAltitudeNear
    glm::vec3 VrMenuCameraPosition{0.0f};
    glm::quat VrMenuCameraRotation{0.0f, 0.0f, 0.0f, 0.0f};
    platform::Handle<platform::SceneObject> GazedAtObject;
    // Seconds since the popup's fly-in began; none while it is not flying in.
    std::optional<float> VrOptionsFadeInStart;
    // Seconds since the fly-out began; none while it is not flying out.
    std::optional<float> VrOptionsFadeOutStart;
};

}  // namespace planet

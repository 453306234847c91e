#include "navigation/camera_movement.h"

#include "navigation/earth_movement.h"
#include "navigation/location_service.h"
#include "services/message_box.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/device/application.h"
#include "platform/device/gyro.h"
#include "platform/device/input.h"
#include "platform/math/rotation.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"

#include <cmath>
#include <vector>

namespace planet {

void CameraMovement::OnCreate() {
    UlvexEngine::OnCreate();
    // The platform has no head-tracking component yet: the camera is oriented by LookAround alone.
    if (platform::SceneObject* burger = BurgerMenu.Get()) {
        if (auto* button =
                burger->GetComponentInChildren<platform::Button>(platform::Lookup::IncludeHidden)) {
            button->OnClick().AddListener([this] { ShowMenu(); });
        }
    }
}

void CameraMovement::OnUpdate() {
    HandleInput();
    // From the origin, looking along -y, then back along the view axis: the camera ends at (0, D, 0).
    const float distance = ComputeCameraAltitude();
    const glm::quat down = platform::Rx(90.0f);
    Transform().SetPositionAndRotation(down * glm::vec3(0.0f, 0.0f, -distance), down);
    LookAround();
    ShowOptions();
}

void CameraMovement::HandleInput() {
    // The desktop viewer platform has no gear or close button and no viewer profiles: the back key alone
    // opens the menu.
    if (platform::Input::GetKeyDown(platform::Key::Escape)) {
        ShowMenu();
    }
}

float CameraMovement::ComputeCameraAltitude() {
    if ((!LocationService::GetGpsLocation() && !LocationService::GetLocation()) ||
        std::isnan(EarthMovement::AnimationStartTime)) {
        return InitialAltitude;
    }
    const float elapsed = static_cast<float>(platform::Time::Now()) - EarthMovement::AnimationStartTime;
    if (PlanetStartupAnimation() && elapsed < EarthMovement::AnimationDuration) {
        SetBurgerMenuShown(false);
        return InitialAltitude -
               (InitialAltitude - TargetAltitude()) * elapsed / EarthMovement::AnimationDuration;
    }
    // One pixel of pinch, or a hundredth of a wheel unit, is one kilometre; the setter clamps.
    if (TouchInput.ComputeZoom()) {
        CameraAltitude(CameraAltitude() - TouchInput.PinchDistanceDelta());
    }
    return TargetAltitude();
}

void CameraMovement::LookAround() {
    if (PlanetStartupAnimation()) {
        const bool hide = !std::isnan(EarthMovement::AnimationStartTime) || MenuVisible() || VrModeEnabled();
        SetBurgerMenuShown(!hide);
        return;
    }
    if (VrModeEnabled()) {
        // Head tracking orients the camera once the platform has a head-tracking component.
        return;
    }
    if (!MenuVisible()) {
        SetBurgerMenuShown(true);
    }
    const glm::quat attitude = platform::Gyro::Attitude();
    if (attitude.x == 0.0f && attitude.y == 0.0f && attitude.z == 0.0f && attitude.w == 0.0f) {
        return;
    }
    // The sensor's right-handed attitude mirrored into the left-handed frame, on top of looking down.
    const glm::quat look(attitude.w, -attitude.x, -attitude.y, attitude.z);
    Transform().SetRotation(Transform().Rotation() * look);
}

void CameraMovement::ShowOptions() {
    platform::SceneObject* panel = VrOptions.Get();
    if (panel == nullptr) {
        return;
    }
    if (!VrModeEnabled() || MenuVisible() || PlanetStartupAnimation()) {
        VrOptionsFadeInStart.reset();
        panel->SetActive(false);
        return;
    }
    // The popup's flight and the gaze pointer come with the VR options panel.
}

void CameraMovement::ShowMenu() {
    if (VrModeEnabled()) {
        VrModeEnabled(false);
    }
    if (MenuVisible()) {
        ShowExitApp();
        return;
    }
    if (platform::SceneObject* menu = MenuCanvas.Get()) {
        // The menu's own canvas is shown and every canvas under it hidden: no sub-menu stays open.
        std::vector<platform::Canvas*> canvases;
        menu->GetComponentsInChildren(canvases, platform::Lookup::IncludeHidden);
        for (platform::Canvas* canvas : canvases) {
            canvas->Owner().SetActive(canvas->Owner().Name() == menu->Name());
        }
    }
    if (platform::SceneObject* options = VrOptions.Get()) {
        options->SetActive(false);
    }
    if (platform::SceneObject* menu = MenuCanvas.Get()) {
        menu->SetActive(true);
    }
    SetBurgerMenuShown(true);
    MenuVisible(true);
    PlanetRotationEnabled(false);
}

void CameraMovement::ShowExitApp() {
    if (platform::Application::Platform() == platform::RuntimePlatform::IPhone) {
        return;
    }
    MessageBox::ShowMessage(
        "APPLICATION EXIT", "ARE YOU SURE YOU WANT TO EXIT?", "Yes",
        [] { platform::Engine::Current().Quit(); }, "No", {}, {}, {}, {}, {}, false,
        platform::TextAnchor::MiddleCenter);
}

void CameraMovement::SetBurgerMenuShown(bool shown) {
    if (platform::SceneObject* menu = BurgerMenu.Get()) {
        menu->SetActive(shown);
    }
}

}  // namespace planet

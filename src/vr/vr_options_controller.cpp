/*
 * Keeps the VR options panel in step with the shared viewer settings and moves a pointer to where
 * the camera looks on it. OnStart finds the buttons by object name and gives each a listener that
 * writes a setting. The listeners don't touch the highlights; OnUpdate reads the settings back
 * every frame and restyles the buttons. OnLateUpdate places the pointer, which is shown and hidden
 * together with this behaviour.
 */
#include "vr/vr_options_controller.h"

#include "navigation/earth_movement.h"
#include "navigation/location_service.h"
#include "navigation/transform_extensions.h"
#include "services/button_extensions.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>
#include <stdexcept>

namespace planet {

void VrOptionsController::OnStart() {
    OptionsCanvas = Owner().GetComponent<platform::Canvas>();
    std::vector<platform::Button*> buttons;
    // Hidden buttons are included because PrepareButton throws when a name isn't found.
    Owner().GetComponentsInChildren(buttons, platform::Lookup::IncludeHidden);
    RotationEnabledButton = PrepareButton(&buttons, RotationEnabledButtonName, PlanetRotationEnabled(),
                                          [] { PlanetRotationEnabled(true); });
    RotationDisabledButton = PrepareButton(&buttons, RotationDisabledButtonName, !PlanetRotationEnabled(),
                                           [] { PlanetRotationEnabled(false); });
    // Reset is an action and not a choice, so it starts unhighlighted and OnUpdate leaves it
    // alone. Its listener turns rotation off, and resets the location before reading it for the
    // move.
    ResetRotationButton = PrepareButton(&buttons, ResetRotationButtonName, false, [] {
        PlanetRotationEnabled(false);
        LocationService::ResetLocation();
        EarthMovement::SetLocation(LocationService::GetGpsLocation());
    });
    const std::pair<const std::string*, PlanetRotationSpeed> speeds[] = {
        {&RotationSpeedSlowButtonName, PlanetRotationSpeed::Slow},
        {&RotationSpeedNormalButtonName, PlanetRotationSpeed::Normal},
        {&RotationSpeedFastButtonName, PlanetRotationSpeed::Fast}};
    // Runs parallel to the speeds table: the same index must name the same button in both, or a
    // button would write another one's speed.
    platform::Handle<platform::Button>* speedFields[] = {&RotationSpeedSlowButton, &RotationSpeedNormalButton,
                                                         &RotationSpeedFastButton};
    for (size_t i = 0; i < 3; ++i) {
        // The listener captures its own copy, since the table is gone by the time of a click.
        const PlanetRotationSpeed speed = speeds[i].second;
        *speedFields[i] = PrepareButton(&buttons, *speeds[i].first, RotationSpeed() == speed,
                                        [speed] { RotationSpeed(speed); });
    }
    const std::pair<const std::string*, PlanetOrbitalDistance> distances[] = {
        {&DistanceNearButtonName, PlanetOrbitalDistance::Near},
        {&DistanceMiddleButtonName, PlanetOrbitalDistance::Middle},
        {&DistanceFarButtonName, PlanetOrbitalDistance::Far}};
    platform::Handle<platform::Button>* distanceFields[] = {&DistanceNearButton, &DistanceMiddleButton,
                                                            &DistanceFarButton};
    for (size_t i = 0; i < 3; ++i) {
        const PlanetOrbitalDistance distance = distances[i].second;
        *distanceFields[i] = PrepareButton(&buttons, *distances[i].first, OrbitalDistance() == distance,
                                           [distance] { OrbitalDistance(distance); });
    }
}

// Takes the first button with the given name, styles it and makes the action its only listener.
// Clearing the old listeners first means that preparing a button twice doesn't run its action
// twice.
platform::Button* VrOptionsController::PrepareButton(const std::vector<platform::Button*>* buttons,
                                                     const std::string& buttonName, bool buttonState,
                                                     std::function<void()> buttonAction) {
    if (buttons == nullptr) {
        throw std::invalid_argument("buttons");
    }
    platform::Button* button = nullptr;
    for (platform::Button* candidate : *buttons) {
        if (candidate->Owner().Name() == buttonName) {
            button = candidate;
            break;
        }
    }
    // Also guards the lines below: for a name without a match, button is null and this call throws
    // before it is dereferenced.
    SetButtonState(button, buttonState);
    button->OnClick().RemoveAllListeners();
    button->OnClick().AddListener(std::move(buttonAction));
    return button;
}

// A highlighted button is the current choice, so it can't be pressed again. The label and the
// background are optional, but a null button throws.
void VrOptionsController::SetButtonState(platform::Button* button, bool buttonHighlighted) {
    if (button == nullptr) {
        throw std::invalid_argument("button");
    }
    button->SetInteractable(!buttonHighlighted);
    if (platform::Text* label = ButtonExtensions::GetText(button)) {
        label->SetColor(buttonHighlighted ? HighlitedTextColor : NormalTextColor);
    }
    if (platform::Image* background = button->TargetGraphic()) {
        background->SetSprite(buttonHighlighted ? HighlitedBackground : NormalBackground);
    }
}

// Polling keeps the panel right even when a setting is changed from somewhere other than these
// buttons.
void VrOptionsController::OnUpdate() {
    UpdatePlanetRotationButtons();
    UpdateRotationSpeedButtons();
    UpdateOrbitalDistanceButtons();
}

void VrOptionsController::UpdatePlanetRotationButtons() {
    const bool rotating = PlanetRotationEnabled();
    if (platform::Button* b = RotationEnabledButton.Get()) {
        SetButtonState(b, rotating);
    }
    if (platform::Button* b = RotationDisabledButton.Get()) {
        SetButtonState(b, !rotating);
    }
}

void VrOptionsController::UpdateRotationSpeedButtons() {
    const std::pair<platform::Button*, PlanetRotationSpeed> buttons[] = {
        {RotationSpeedSlowButton.Get(), PlanetRotationSpeed::Slow},
        {RotationSpeedNormalButton.Get(), PlanetRotationSpeed::Normal},
        {RotationSpeedFastButton.Get(), PlanetRotationSpeed::Fast}};
    for (const auto& [button, speed] : buttons) {
        // Handles can be empty, and SetButtonState would throw on null, so such buttons are
        // skipped.
        if (button != nullptr) {
            SetButtonState(button, RotationSpeed() == speed);
        }
    }
}

void VrOptionsController::UpdateOrbitalDistanceButtons() {
    const std::pair<platform::Button*, PlanetOrbitalDistance> buttons[] = {
        {DistanceNearButton.Get(), PlanetOrbitalDistance::Near},
        {DistanceMiddleButton.Get(), PlanetOrbitalDistance::Middle},
        {DistanceFarButton.Get(), PlanetOrbitalDistance::Far}};
    for (const auto& [button, distance] : buttons) {
        if (button != nullptr) {
            SetButtonState(button, OrbitalDistance() == distance);
        }
    }
}

// Intersects the camera's gaze ray with the panel's plane and moves the pointer to the hit. If
// there is no hit, the pointer keeps its last position.
void VrOptionsController::OnLateUpdate() {
    platform::Image* pointer = Pointer.Get();
    const platform::Camera* camera = platform::Camera::Main();
    if (pointer == nullptr || camera == nullptr) {
        return;
    }
    const platform::Transform& panel = Owner().Transform();
    const glm::vec3 origin = TransformExtensions::GetPosition(camera->Transform());
    const glm::vec3 gaze =
        TransformExtensions::GetRotation(camera->Transform()) * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 normal = panel.Forward();
    const float facing = glm::dot(gaze, normal);
    // A gaze almost parallel to the panel has no usable hit, and the division below would blow up.
    if (std::abs(facing) < 1e-6f) {
        return;
    }
    // Distance along the gaze to the plane. With the panel 2 units straight ahead, it is 2 / 1 =
    // 2; with the gaze turned 60 degrees away, facing is 0.5 and the distance 4. A normal pointing
    // the other way flips both signs and gives the same result.
    const float along = glm::dot(panel.Position() - origin, normal) / facing;
    // Zero or less puts the plane at or behind the camera.
    if (along <= 0.0f) {
        return;
    }
    // The inverse matrix takes the world hit into the panel's own units; the 1 in w makes its
    // translation count. On an unrotated panel scaled by 0.01, a hit 0.5 units to the right of its
    // origin gives x = 50. The hit lies in the panel's plane, so z is about 0 and is dropped
    // below.
    const glm::vec3 local =
        glm::vec3(glm::inverse(panel.LocalToWorldMatrix()) * glm::vec4(origin + gaze * along, 1.0f));
    if (auto* rect = pointer->Owner().GetComponent<platform::RectTransform>()) {
        rect->SetAnchoredPosition(glm::vec2(local.x, local.y));
    }
}

void VrOptionsController::OnEnable() {
    ShowPointer(true);
}

void VrOptionsController::OnDisable() {
    ShowPointer(false);
}

void VrOptionsController::ShowPointer(bool shown) {
    if (platform::Image* pointer = Pointer.Get()) {
        pointer->Owner().SetActive(shown);
    }
}

}  // namespace planet

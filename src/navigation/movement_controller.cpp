#include "navigation/movement_controller.h"

#include "navigation/earth_movement.h"
#include "navigation/location_service.h"
#include "navigation/planet.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/xr/xr_runtime.h"
#include "platform/ui/text.h"

namespace planet {

namespace {

constexpr std::string_view ROTATION_ON = "ROTATION ON";
constexpr std::string_view ROTATION_OFF = "ROTATION OFF";

// Only Earth's "Current Location" qualifies, and only once the device has a fix.
bool HasDeviceLocationPoi(const IPlanet& planet) {
    for (const PointOfInterest& poi : planet.Pois()) {
        const std::optional<Location> location = poi.Location();
        if (location && location->LocationType() == LocationType::UserGps) {
            return true;
        }
    }
    return false;
}

void Show(platform::Component* component, bool shown) {
    if (component != nullptr) {
        component->Owner().SetActive(shown);
    }
}

}  // namespace

bool MovementController::StatusShown() {
    if (MenuVisible() || LocationService::GetLocation()) {
        return false;
    }
    const std::optional<std::string_view> status = LocationService::GetStatus();
    return status && !status->empty();
}

bool MovementController::ResetShown() {
    return !MenuVisible() && !PlanetStartupAnimation() && !VrModeEnabled() &&
           HasDeviceLocationPoi(Planet::GetCurrentPlanet());
}

bool MovementController::PoiListShown() {
    if (MenuVisible()) {
        return false;
    }
    if (PlanetStartupAnimation()) {
        // Without a target the planet spins on: the list is how the user gives it one.
        return !LocationService::GetGpsLocation();
    }
    return !VrModeEnabled();
}

bool MovementController::StartMovementShown() {
    // In phone mode without a menu the planet follows the finger only, whatever the setting says; once the
    // headset view runs, a flat button would sit across both eyes and the options panel switches rotation.
    return VrModeEnabled() && !MenuVisible() && !platform::XrRuntime::IsRunning();
}

void MovementController::OnCreate() {
    UlvexEngine::OnCreate();
    if (platform::Button* reset = ResetLocationButton.Get()) {
        reset->OnClick().AddListener([this] { OnResetLocation(); });
    }
    if (platform::Button* list = PoiListButton.Get()) {
        list->OnClick().AddListener([this] { OnPoiList(); });
    }
    Show(ResetLocationButton.Get(), false);
    Show(PoiListButton.Get(), false);
    Show(StatusMessage.Get(), false);
    Show(StartMovementButton.Get(), false);
}

void MovementController::OnUpdate() {
    const bool statusShown = StatusShown();
    if (platform::Text* status = StatusMessage.Get()) {
        if (statusShown) {
            // Written only when it changed: the text's glyphs are rebuilt on every change.
            const std::string_view text = LocationService::GetStatus().value_or(std::string_view());
            if (status->GetText() != text) {
                status->SetText(std::string(text));
            }
        }
        Show(status, statusShown);
    }
    Show(ResetLocationButton.Get(), ResetShown());
    Show(PoiListButton.Get(), PoiListShown());
    if (platform::Button* toggle = StartMovementButton.Get()) {
        const bool shown = StartMovementShown();
        if (shown) {
            auto* label =
                toggle->Owner().GetComponentInChildren<platform::Text>(platform::Lookup::IncludeHidden);
            const std::string_view text = PlanetRotationEnabled() ? ROTATION_ON : ROTATION_OFF;
            if (label != nullptr && label->GetText() != text) {
                label->SetText(std::string(text));
            }
        }
        Show(toggle, shown);
    }
}

void MovementController::OnResetLocation() {
    platform::Log::Debug("reset");
    PlanetRotationEnabled(false);
    LocationService::ResetLocation();
    EarthMovement::SetLocation(LocationService::GetGpsLocation());
}

void MovementController::OnPoiList() {
    PlanetRotationEnabled(false);
    if (platform::SceneObject* list = PoiList.Get()) {
        list->SetActive(true);
    }
}

void MovementController::OnStartMovement() {
    platform::Log::Debug(std::string("movement ") + (PlanetRotationEnabled() ? "True" : "False"));
    PlanetRotationEnabled(!PlanetRotationEnabled());
}

}  // namespace planet

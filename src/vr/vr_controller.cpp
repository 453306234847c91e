/*
 * Switches the scene to the chosen planet model and then to VR or normal mode. A click runs
 * HideMenu, which picks the model, updates the visible objects and the current planet, and sets
 * the shared mode flag. In normal mode it hides the menu at once; in VR mode it leaves that to the
 * StartXR routine. StopXR is the counterpart that takes the XR runtime down again.
 */
#include "vr/vr_controller.h"

#include "engine/planet_models.h"
#include "navigation/earth_movement.h"
#include "navigation/planet.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/report/report.h"
#include "platform/ui/button.h"
#include "platform/xr/xr_general_settings.h"

#include <vector>

namespace planet {

namespace {

void HideCanvas(platform::SceneObject* canvas) {
    if (canvas != nullptr) {
        canvas->SetActive(false);
    }
}

}  // namespace

void VrController::OnStart() {
    if (auto* button = Owner().GetComponent<platform::Button>()) {
        button->OnClick().AddListener([this] { HideMenu(); });
    }
}

void VrController::HideMenu() {
    // The choice is shared by all controllers, so a button without its own model opens the one
    // chosen last. If there is none at all, the visible models stay as they are and only the mode
    // changes.
    if (M2Model* own = PlanetModel.Get()) {
        _model = own;
    }
    if (M2Model* chosen = _model.Get()) {
        const std::string chosenName = chosen->Owner().Name();
        std::vector<M2Model*> models;
        FindPlanetModels(models);
        for (M2Model* model : models) {
            platform::SceneObject& object = model->Owner();
            const bool shown = object.ActiveSelf();
            const bool match = object.Name() == chosenName;
            // Asks for a movement restart only if some model's visibility changes. Going from
            // Earth to Mars sets the flag; choosing Earth while it alone is visible does not.
            if (match != shown) {
                EarthMovement::Reinitialize = true;
            }
            if (match) {
                Planet::SetCurrentPlanet(object.Name());
            }
            object.SetActive(match);
        }
    }
    VrModeEnabled(EnableVrMode);
    if (VrModeEnabled()) {
        StartRoutine(StartXR());
        platform::Report::Message("VR mode started for planet " + Planet::GetCurrentPlanet().Name(),
                                  platform::ReportLevel::Info);
        // The menu is still visible here: StartXR hides it after the subsystems have started, so a
        // failed start leaves the user with a menu.
        return;
    }
    HideCanvas(MenuCanvas.Get());
    MenuVisible(false);
}

platform::Routine VrController::StartXR() {
    platform::XrManagerSettings* manager = platform::XrGeneralSettings::Instance().Manager();
    if (manager == nullptr) {
        platform::Log::Error(XR_SETTINGS_MISSING);
        co_return;
    }
    // A loader that is already initialised is reused; otherwise the routine waits here, possibly
    // across frames.
    if (!manager->IsInitializationComplete()) {
        co_await manager->InitializeLoader();
    }
    // A failed initialisation shows up as a missing active loader, so this check has to follow the
    // wait.
    if (manager->ActiveLoader() == nullptr) {
        platform::Log::Error(XR_INIT_FAILED);
        co_return;
    }
    platform::Log::Info("Starting XR...");
    manager->StartSubsystems();
    HideCanvas(MenuCanvas.Get());
    MenuVisible(false);
    co_await platform::NextFrame{};
}

void VrController::StopXR(platform::Camera* camera) {
    platform::XrManagerSettings* manager = platform::XrGeneralSettings::Instance().Manager();
    if (manager == nullptr || !manager->IsInitializationComplete()) {
        return;
    }
    // Subsystems belong to the loader, so they stop before it is torn down.
    manager->StopSubsystems();
    manager->DeinitializeLoader();
    if (camera == nullptr) {
        if (platform::Camera* main = platform::Camera::Main()) {
            main->ResetAspect();
        }
        return;
    }
    camera->ResetAspect();
    std::vector<platform::Camera*> cameras;
    camera->Owner().GetComponentsInChildren(cameras, platform::Lookup::ShownOnly);
    for (platform::Camera* each : cameras) {
        each->ResetAspect();
    }
}

}  // namespace planet

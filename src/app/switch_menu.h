#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"

#include <string>

namespace platform {
class SceneObject;
}

namespace planet {

class M2Model;

// A button that hides one canvas and shows another, remembering a planet model for VR mode on the way.
class SwitchMenu : public platform::Behaviour {
public:
    platform::Handle<platform::SceneObject> ParentCanvas;
    platform::Handle<platform::SceneObject> CanvasToOpen;
    platform::Handle<M2Model> PlanetModel;

    void OnStart() override;
    // The click handler.
    virtual void SetCanvas();
};

// A download-mode button: sets the Wi-Fi-only flag, then opens the main scene, or the location dialog where
// the location permission is missing.
class NetworkMenuButton : public SwitchMenu {
public:
    bool WifiAndMobile = false;
    platform::Handle<platform::SceneObject> LocationInfoDialog;
    std::string MainMenuScene;

    void SetCanvas() override;
};

}  // namespace planet

#pragma once

#include "engine/m2_model.h"
#include "navigation/ulvex_engine.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace platform {
class Camera;
class SceneObject;
}  // namespace platform

namespace planet {

// A button behaviour that opens the chosen planet in VR or normal mode: the model becomes the only visible
// one, the VR-mode flag takes the button's value and, in VR, the XR runtime comes up across frames before
// the menu canvas goes.
class VrController : public UlvexEngine {
public:
    static constexpr const char* XR_SETTINGS_MISSING = "XRManagerSettings is null.";
    static constexpr const char* XR_INIT_FAILED =
        "Initializing XR Failed. Check Editor or Player log for details.";

    // The value this button gives the shared VR-mode flag.
    bool EnableVrMode = false;
    // The canvas hidden once the planet is shown; may be unset.
    platform::Handle<platform::SceneObject> MenuCanvas;
    // This button's own model, replacing the chosen one on every press; may be unset.
    platform::Handle<M2Model> PlanetModel;

    void OnStart() override;

    // The click handler.
    void HideMenu();
    // Brings XR up across frames; hides the menu canvas once the subsystems run.
    platform::Routine StartXR();
    // Shuts XR down and lets the camera (or, without one, the main camera) follow the screen's aspect again.
    static void StopXR(platform::Camera* camera);

    static void SetPlanetModel(M2Model* model) { _model = model; }
    static M2Model* GetPlanetModel() { return _model.Get(); }

private:
    static inline platform::Handle<M2Model> _model;
};

}  // namespace planet

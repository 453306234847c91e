#pragma once

#include "navigation/ulvex_engine.h"
#include "platform/core/handle.h"

namespace platform {
class Button;
class SceneObject;
class Text;
}  // namespace platform

namespace planet {

// The movement canvas's controls over the globe: the location status line, the reset button that brings
// the device location back under the camera, the button that opens the place list, and the rotation toggle.
// Holds no state of its own: what it shows is decided again on every frame.
class MovementController : public UlvexEngine {
public:
    platform::Handle<platform::Text> StatusMessage;
    platform::Handle<platform::Button> ResetLocationButton;
    platform::Handle<platform::Button> PoiListButton;
    // The place list's root canvas.
    platform::Handle<platform::SceneObject> PoiList;
    // The control the scene binds to OnStartMovement, if any: shown where the setting moves the planet (VR
    // mode, no menu), its first text naming the state.
    platform::Handle<platform::Button> StartMovementButton;

    void OnResetLocation();
    void OnPoiList();
    // Toggles continuous planet movement; bound to a control by the scene.
    void OnStartMovement();

    void OnCreate() override;
    void OnUpdate() override;

    // The rules of the per-frame step, apart from the objects (settings and location state as they stand).
    static bool StatusShown();
    static bool ResetShown();
    static bool PoiListShown();
    static bool StartMovementShown();
};

}  // namespace planet

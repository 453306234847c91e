#include "app/canvases/canvases.h"

#include "app/ui_kit.h"
#include "services/scene_names.h"
#include "platform/core/scene_object.h"

namespace planet {

platform::SceneObject& BuildVrControlsCanvas(platform::Scene& scene) {
    platform::SceneObject& root = ui_kit::CreateCanvas(scene, CanvasNames::VrControls, 10);
    root.SetActive(true);
    return root;
}

}  // namespace planet

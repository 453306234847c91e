#include "app/canvases/canvases.h"

#include "app/ui_kit.h"
#include "services/scene_names.h"
#include "platform/core/scene_object.h"

namespace planet {

platform::SceneObject& BuildVrOptionsCanvas(platform::Scene& scene) {
    platform::SceneObject& root = ui_kit::CreateCanvas(scene, CanvasNames::VrOptions, 30);
    root.SetActive(false);
    return root;
}

}  // namespace planet

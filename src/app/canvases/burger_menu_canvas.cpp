#include "app/canvases/canvases.h"

#include "app/ui_kit.h"
#include "services/scene_names.h"
#include "platform/core/scene_object.h"

namespace planet {

platform::SceneObject& BuildBurgerMenuCanvas(platform::Scene& scene) {
    platform::SceneObject& root = ui_kit::CreateCanvas(scene, CanvasNames::BurgerMenuCanvas, 2);
    // The camera makes this button call the planet menu up.
    ui_kit::CreateButton(root, "BurgerMenuButton", "BurgerMenuText", "\u2261", {0.0f, 1.0f}, {72.0f, 72.0f},
                         {20.0f, -20.0f}, 44);
    root.SetActive(false);
    return root;
}

}  // namespace planet

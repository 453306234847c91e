#include "app/startup_scene.h"

#include "app/canvases/message_box_canvas.h"
#include "app/planet_shortcut.h"
#include "app/startup.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"

namespace planet {

void BuildStartupScene(platform::Scene& scene, const StartupSceneOptions& options) {
    // The dialog comes first: it must be registered before Startup starts and asks for it.
    BuildMessageBoxCanvas(scene);
    scene.CreateObject("Startup").AddComponent<Startup>();
    // Deep space behind the dialog.
    platform::Camera& camera = scene.CreateObject("Main Camera").AddComponent<platform::Camera>();
    camera.SetClearFlags(platform::CameraClearFlags::SolidColor);
    camera.SetBackgroundColor({0.02f, 0.03f, 0.07f, 1.0f});
    if (!options.planetShortcut.empty()) {
        scene.CreateObject("PlanetShortcut").AddComponent<PlanetShortcut>().PlanetName =
            options.planetShortcut;
    }
}

}  // namespace planet

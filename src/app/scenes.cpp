#include "app/scenes.h"

#include "platform/core/scene.h"
#include "platform/core/scene_registry.h"

namespace planet {

void RegisterScenes(const PlanetSceneOptions& planetScene) {
    // The start-up scene holds only its camera until the application shell fills it.
    platform::SceneRegistry::Register(
        "Startup", [](platform::Scene& scene) { scene.CreateObject("Main Camera").SetTag("MainCamera"); });
    platform::SceneRegistry::Register(
        "Scene-Tarrow", [planetScene](platform::Scene& scene) { BuildPlanetScene(scene, planetScene); });
}

}  // namespace planet

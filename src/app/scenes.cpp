#include "app/scenes.h"

#include "platform/core/scene_registry.h"

namespace planet {

void RegisterScenes(const PlanetSceneOptions& planetScene) {
    platform::SceneRegistry::Register(
        "Scene-Tarrow", [planetScene](platform::Scene& scene) { BuildPlanetScene(scene, planetScene); });
}

}  // namespace planet

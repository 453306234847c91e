#include "app/scenes.h"

#include "platform/core/scene_registry.h"
#include "services/scene_names.h"

namespace planet {

void RegisterScenes(const PlanetSceneOptions& planetScene) {
    platform::SceneRegistry::Register(
        std::string(SceneNames::EarthScene),
        [planetScene](platform::Scene& scene) { BuildPlanetScene(scene, planetScene); });
}

}  // namespace planet

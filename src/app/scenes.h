#pragma once

#include "app/planet_scene.h"

namespace planet {

// Registers the application's scene builders: for now the planet scene "Scene-Tarrow".
void RegisterScenes(const PlanetSceneOptions& planetScene);

}  // namespace planet

#pragma once

#include "app/planet_scene.h"
#include "app/startup_scene.h"

namespace planet {

// Registers the application's two scenes, "Startup" and "Scene-Tarrow".
void RegisterScenes(const StartupSceneOptions& startup, const PlanetSceneOptions& planetScene);

}  // namespace planet

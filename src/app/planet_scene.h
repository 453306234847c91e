#pragma once

#include "app/planet_config.h"

#include <map>
#include <string>

namespace platform {
class Scene;
}

namespace planet {

struct PlanetSceneOptions {
    // The planets file; empty: assets/planets.json.
    std::string configPath;
    // The texture server's base address put in for "{server}"; empty: the file's default.
    std::string server;
    // The model object to show ("Model2_Earth", ...); empty: none until a menu opens one.
    std::string modelName;
};

// The planet scene's 3D part: the object tagged "PlanetModelRoot" turning the planet under the camera, the
// three planet models under it, the place markers turning with it, the camera, the device location and a
// Sun per planet. Throws PlanetConfigError / StorageError when the planets file is unusable.
void BuildPlanetScene(platform::Scene& scene, const PlanetSceneOptions& options);

// The planets file the scene will read, with an entry for every planet model; throws as BuildPlanetScene.
// The program checks it before it starts, so that an unusable file ends it with exit code 2.
std::map<std::string, PlanetConfig> LoadPlanetsFile(const PlanetSceneOptions& options);

// "Earth", "earth" or "Model2_Earth" -> "Model2_Earth"; empty for an unknown name.
std::string ModelNameOf(const std::string& planet);

}  // namespace planet

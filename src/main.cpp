#include "app/planet_scene.h"
#include "app/scenes.h"
#include "platform/host/command_line.h"
#include "platform/host/host.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const platform::ParseResult parsed = platform::ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "planetview: %s\n%s", parsed.error.c_str(),
                     platform::CommandLineUsage("planetview").c_str());
        return 2;
    }
    const platform::HostOptions& options = parsed.options;
    if (options.help) {
        std::fputs(platform::CommandLineUsage("planetview").c_str(), stdout);
        return 0;
    }

    planet::PlanetSceneOptions planetScene;
    planetScene.configPath = options.config;
    planetScene.server = options.server;
    // Until the planet menu exists the viewer opens Earth unless told otherwise.
    const std::string planet = options.planet.empty() ? "Earth" : options.planet;
    planetScene.modelName = planet::ModelNameOf(planet);
    if (planetScene.modelName.empty()) {
        std::fprintf(stderr, "planetview: --planet needs Earth, Moon or Mars, got '%s'\n", planet.c_str());
        return 2;
    }
    planet::RegisterScenes(planetScene);
    return platform::RunHost(options, "Scene-Tarrow");
}

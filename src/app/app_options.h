#pragma once

#include "app/planet_scene.h"
#include "app/startup_scene.h"
#include "platform/host/command_line.h"

#include <vector>

namespace planet {

// What the command line sets beyond the host's options.
struct AppOptions {
    StartupSceneOptions startup;
    PlanetSceneOptions planetScene;
};

// The application's options on the command line, beside the host's: `--server URL`, `--config FILE` and
// `--planet NAME` (Earth, Moon or Mars, any case), written into `options`. A bad planet name is refused.
std::vector<platform::CommandLineOption> AppCommandLine(AppOptions& options);

}  // namespace planet

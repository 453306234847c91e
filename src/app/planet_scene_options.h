#pragma once

#include "app/planet_scene.h"
#include "platform/host/command_line.h"

#include <vector>

namespace planet {

// The application's options on the command line, beside the host's: `--server URL`, `--config FILE` and
// `--planet NAME` (Earth, Moon or Mars), written into `options`. A bad planet name is refused.
std::vector<platform::CommandLineOption> PlanetSceneCommandLine(PlanetSceneOptions& options);

}  // namespace planet

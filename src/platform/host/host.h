#pragma once

#include "platform/host/command_line.h"

#include <string>

namespace platform {

// Sets up the process from the options (folders, log, reports, network, location, scripted input), builds the
// engine, loads `firstScene` and runs frames until the application quits or the frame count is reached.
// Returns the process exit code.
int RunHost(const HostOptions& options, const std::string& firstScene);

}  // namespace platform

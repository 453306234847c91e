#include "app/scenes.h"
#include "platform/core/log.h"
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
    if (parsed.options.help) {
        std::fputs(platform::CommandLineUsage("planetview").c_str(), stdout);
        return 0;
    }
    planet::RegisterScenes();
    return platform::RunHost(parsed.options, "Startup");
}

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The options every host understands. Unknown options and malformed values are errors, not ignored.
struct HostOptions {
    bool headless = false;
    bool help = false;
    std::optional<long> frames;     // quit after this many frames
    std::optional<double> fixedDt;  // seconds per frame, for deterministic runs
    int width = 1280;
    int height = 720;
    std::string screenshot;  // PNG of the last frame
    std::string inputFile;   // scripted input
    std::string dataDir;
    std::string assetsDir;
    std::string server;   // texture server base
    std::string config;   // planet configuration file
    std::string network;  // wifi | mobile | none
    std::optional<double> gpsLatitude;
    std::optional<double> gpsLongitude;
    std::string logFile;
    std::string reportFile;
    std::string planet;
    std::string time;  // ISO-8601 UTC, fixes the sun position
    bool verbose = false;
};

struct ParseResult {
    HostOptions options;
    std::string error;  // empty on success
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string CommandLineUsage(const std::string& program);

}  // namespace platform

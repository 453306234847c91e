#include "platform/host/host.h"

#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/scene_registry.h"
#include "platform/core/time.h"
#include "platform/device/location_service.h"
#include "platform/device/scripted_input.h"
#include "platform/device/screen.h"
#include "platform/host/device_hooks.h"
#include "platform/io/http_request.h"
#include "platform/io/paths.h"
#include "platform/io/reachability.h"
#include "platform/report/report.h"

#include <chrono>
#include <exception>
#include <thread>

namespace platform {

namespace {

// Everything outside the engine that the options configure. Returns an error text, empty on success.
std::string Configure(const HostOptions& o) {
    if (!o.dataDir.empty()) {
        Paths::SetPersistentDataPath(o.dataDir);
    }
    if (!o.assetsDir.empty()) {
        Paths::SetAssetsPath(o.assetsDir);
    }
    const std::string data = Paths::PersistentDataPath();
    const std::string logFile = o.logFile.empty() ? data + "/planetview.log" : o.logFile;
    if (!Log::SetFile(logFile)) {
        return "cannot open the log file " + logFile;
    }
    Log::SetVerbose(o.verbose);
    Report::SetFile(o.reportFile.empty() ? data + "/reports.jsonl" : o.reportFile);

    if (!o.network.empty()) {
        NetworkReachability reachability{};
        Reachability::Parse(o.network, reachability);
        Reachability::Set(reachability);
    }
    if (o.gpsLatitude && o.gpsLongitude) {
        LocationService::SetDesktopFix(static_cast<float>(*o.gpsLatitude),
                                       static_cast<float>(*o.gpsLongitude));
    }
    if (!o.inputFile.empty()) {
        ScriptedInput::Load(o.inputFile);
    }
    Screen::SetSize(o.width, o.height);
    return {};
}

}  // namespace

int RunHost(const HostOptions& options, const std::string& firstScene) {
    try {
        if (const std::string error = Configure(options); !error.empty()) {
            Log::Error(error);
            return 2;
        }
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return 2;
    }
    if (!options.headless) {
        Log::Info("no window host in this build: running headless");
    }
    if (!SceneRegistry::Contains(firstScene)) {
        Log::Error("no scene named \"" + firstScene + "\"");
        return 2;
    }

    Engine engine;
    if (options.fixedDt) {
        engine.SetFixedDeltaTime(*options.fixedDt);
    }
    InstallDeviceHooks(engine);
    // The one drain point of every download, before any behaviour looks at its requests.
    engine.AddFrameStartHook([] { Http::Pump(); });
    engine.LoadScene(firstScene);

    const auto frameBudget = std::chrono::microseconds(16667);
    long frames = 0;
    while (!engine.IsQuitting() && (!options.frames || frames < *options.frames)) {
        const auto start = std::chrono::steady_clock::now();
        engine.RunFrame();
        ++frames;
        // Without a display to pace us, real-time runs keep to about 60 frames a second.
        if (!options.fixedDt) {
            std::this_thread::sleep_until(start + frameBudget);
        }
    }
    Log::Info("stopped after " + std::to_string(frames) + " frames, exit code " +
              std::to_string(engine.ExitCode()));
    return engine.ExitCode();
}

}  // namespace platform

#include "platform/host/host.h"

#include "platform/core/engine.h"
#include "platform/core/errors.h"
#include "platform/core/log.h"
#include "platform/core/scene_registry.h"
#include "platform/core/time.h"
#include "platform/core/utc_clock.h"
#include "platform/core/view_streaming.h"
#include "platform/device/location_service.h"
#include "platform/device/scripted_input.h"
#include "platform/device/screen.h"
#include "platform/gl/gl_lens_distortion.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/gl_ui_pass.h"
#include "platform/host/device_hooks.h"
#ifdef __EMSCRIPTEN__
#include "platform/host/page_mirror.h"
#include "platform/host/web_host.h"
#else
#include "platform/host/headless_host.h"
#include "platform/host/window_host.h"
#endif
#include "platform/io/files.h"
#include "platform/io/http_request.h"
#include "platform/io/paths.h"
#include "platform/io/png_file.h"
#include "platform/io/reachability.h"
#include "platform/render/shader.h"
#include "platform/report/report.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_dump.h"
#include "platform/ui/ui_layout.h"
#include "platform/xr/xr_general_settings.h"
#include "platform/xr/xr_loader.h"
#include "platform/xr/xr_runtime.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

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
    if (std::string why; !Log::SetFile(logFile, &why)) {
        return "cannot open the log file " + logFile + ": " + why;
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
    if (!o.time.empty()) {
        double seconds = 0.0;
        if (!UtcClock::ParseIso8601(o.time, seconds)) {
            return "--time needs an ISO-8601 time such as 2024-03-20T12:00:00Z, got '" + o.time + "'";
        }
        UtcClock::SetFixed(seconds);
    }
    XrSetup setup = XrSetup::Stereo;
    XrGeneralSettings::ParseSetup(o.xr, setup);
    XrGeneralSettings::Configure(setup);
    XrRuntime::SetProfilePath(o.viewerProfile);
    Screen::SetSize(o.width, o.height);
    Screen::SetUiScale(static_cast<float>(o.uiScale.value_or(1.0)));
    return {};
}

void SetScreenSize(int width, int height) {
    Screen::SetSize(width, height);
}

// Writes the target's last frame; false (logged) when that fails.
bool WriteScreenshot(const GlRenderer& renderer, const std::string& path) {
    std::vector<uint8_t> pixels;
    renderer.ReadPixels(pixels);
    try {
        WritePng(path, renderer.Width(), renderer.Height(), 3, pixels, RowOrder::BottomUp);
    } catch (const std::exception& e) {
        Log::Error("screenshot not written: " + std::string(e.what()));
        return false;
    }
    Log::Info("screenshot " + path + " (" + std::to_string(renderer.Width()) + "x" +
              std::to_string(renderer.Height()) + ")");
    return true;
}

// The frame loop, alike for every host: Start once, Step per frame until it returns false, then Finish.
// The desktop hosts call Step in a loop of their own; the browser calls it once per animation frame.
template <class Surface>
class HostLoop {
public:
    HostLoop(Surface& s, const HostOptions& o, const std::string& scene)
        : surface(s), options(o), firstScene(scene), screenshotWritten(o.screenshot.empty()) {}

    // False (logged) when the renderer cannot be made; the run then ends with 1.
    bool Start() {
        std::string error;
        const std::string shaderFolder = Files::Combine(Paths::AssetsPath(), "shaders");
        try {
            Shader::LoadFolder(shaderFolder);
        } catch (const std::exception& e) {
            Log::Error(e.what());
        }
        renderer = GlRenderer::Create(shaderFolder, error);
        if (!renderer) {
            Log::Error(error);
            return false;
        }
        renderer->SetTarget(surface.Framebuffer(), surface.Width(), surface.Height());
        SetScreenSize(surface.Width(), surface.Height());
        FollowDisplayScale();

        if (options.fixedDt) {
            engine.SetFixedDeltaTime(*options.fixedDt);
        }
        InstallDeviceHooks(engine);
        engine.SetPhaseHook(FramePhase::WindowInput, [this] {
            surface.FeedInput();
            XrRuntime::BeginFrame();
        });
        engine.SetPhaseHook(FramePhase::UiEvents, [this] { EventSystem::Update(engine); });
        engine.SetPhaseHook(FramePhase::HttpPump, [] { Http::Pump(); });
        UiLayout::RunInEveryFrame(engine);
        engine.SetRenderHook([this](Engine& e) { Render(e); });
        renderer->AddPass(std::make_unique<GlUiPass>());
        engine.SetUiHook([this](Engine& e) { renderer->RenderOverlay(e); });
        engine.LoadScene(firstScene);
        return true;
    }

    // One frame; false once the run is over (nothing is drawn then).
    bool Step() {
        if (engine.IsQuitting() || surface.CloseRequested() || over ||
            (options.frames && frames >= *options.frames && !options.untilStreamed)) {
            return false;
        }
        surface.PumpEvents(engine);
        if constexpr (requires { surface.TakeResized(); }) {
            if (surface.TakeResized()) {
                renderer->SetTarget(surface.Framebuffer(), surface.Width(), surface.Height());
                SetScreenSize(surface.Width(), surface.Height());
            }
        }
        FollowDisplayScale();
        if (engine.IsQuitting()) {
            return false;
        }
        engine.RunFrame();
        ++frames;
        over = FramesDone();
        const bool last = engine.IsQuitting() || surface.CloseRequested() || over;
        // The back buffer is undefined after a swap, so the picture is taken before it.
        if (last && !options.screenshot.empty()) {
            screenshotWritten = WriteScreenshot(*renderer, options.screenshot);
        }
        surface.Present();
        // Frame time is measured from the end of the first frame, which also builds the scene.
        const auto now = std::chrono::steady_clock::now();
        if (frames == 1) {
            firstFrameEnd = now;
        }
        lastFrameEnd = now;
        return !last;
    }

    // Returns the exit code.
    int Finish() {
        // Stopping after --frames is a quit like any other: behaviours flush and release their files in
        // OnQuit.
        if (!engine.IsQuitting()) {
            engine.Quit(0);
        }
        if (frames == 0 && !options.screenshot.empty()) {
            Log::Error("no frame was rendered, so no screenshot was taken");
            screenshotWritten = false;
        }
        bool dumpWritten = true;
        if (!options.dumpUi.empty()) {
            try {
                UiDump::Write(engine, options.dumpUi);
                Log::Info("UI dump " + options.dumpUi);
            } catch (const std::exception& e) {
                Log::Error(e.what());
                dumpWritten = false;
            }
        }
        std::string timing;
        if (frames > 1) {
            const double ms =
                std::chrono::duration<double, std::milli>(lastFrameEnd - firstFrameEnd).count() /
                static_cast<double>(frames - 1);
            timing = " (" + std::to_string(ms) + " ms a frame after the first)";
        }
        Log::Info("stopped after " + std::to_string(frames) + " frames, exit code " +
                  std::to_string(engine.ExitCode()) + timing);
        // A requested picture or dump that is missing must not look like success.
        return screenshotWritten && dumpWritten ? engine.ExitCode() : 1;
    }

    long Frames() const { return frames; }

private:
    // The cameras into the surface, or, while the XR subsystems run, both eyes as the active loader presents
    // them: into the display's own framebuffer, or offscreen and to the screen through the lenses.
    void Render(Engine& e) {
        const XrLoader* loader = XrRuntime::RunningLoader();
        if (loader == nullptr) {
            renderer->RenderCameras(e);
            return;
        }
        const StereoLayout layout = loader->Views(surface.Width(), surface.Height(), XrRuntime::WorldScale());
        if (loader->Presentation() == XrPresentation::Framebuffer) {
            const XrTarget target = loader->Target();
            renderer->SetTarget(target.Framebuffer, target.Width, target.Height);
            renderer->RenderCamerasStereo(e, layout);
            renderer->SetTarget(surface.Framebuffer(), surface.Width(), surface.Height());
            return;
        }
        if (!lens.PrepareEyeTarget(surface.Width(), surface.Height())) {
            renderer->RenderCameras(e);
            return;
        }
        renderer->SetTarget(lens.EyeTarget().Id(), surface.Width(), surface.Height());
        renderer->RenderCamerasStereo(e, layout);
        renderer->SetTarget(surface.Framebuffer(), surface.Width(), surface.Height());
        lens.Present(*renderer, layout);
    }

    // After a frame: --frames reached and, with --until-streamed, that frame's view complete or the time up.
    bool FramesDone() {
        if (options.frames && frames < *options.frames) {
            return false;
        }
        if (!options.untilStreamed) {
            return options.frames.has_value();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (ViewStreaming::Streamed()) {
            Log::Info("the view finished streaming at frame " + std::to_string(frames) + ", after " +
                      std::to_string(seconds) + " s");
            return true;
        }
        if (seconds >= *options.untilStreamed) {
            Log::Error("gave up waiting for the view to finish streaming after " + std::to_string(seconds) +
                       " s, at frame " + std::to_string(frames) + ": textures were still on their way");
            return true;
        }
        return false;
    }

    // The interface follows the display's density (a window moved to another monitor, a browser zoomed)
    // unless --ui-scale fixed it.
    void FollowDisplayScale() {
        if constexpr (requires { surface.DisplayScale(); }) {
            if (!options.uiScale) {
                Screen::SetUiScale(surface.DisplayScale());
            }
        }
    }

    Surface& surface;
    HostOptions options;
    std::string firstScene;
    std::unique_ptr<GlRenderer> renderer;
    Engine engine;
    GlLensDistortion lens;
    long frames = 0;
    bool over = false;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point firstFrameEnd;
    std::chrono::steady_clock::time_point lastFrameEnd;
    bool screenshotWritten = true;
};

#ifndef __EMSCRIPTEN__
// Returns the exit code.
template <class Surface>
int RunLoop(Surface& surface, const HostOptions& options, const std::string& firstScene) {
    HostLoop<Surface> loop(surface, options, firstScene);
    if (!loop.Start()) {
        return 1;
    }
    const auto frameBudget = std::chrono::microseconds(16667);
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        if (!loop.Step()) {
            break;
        }
        // Without vsync, real-time runs keep to about 60 frames a second.
        if (!options.fixedDt && !surface.Paced()) {
            std::this_thread::sleep_until(start + frameBudget);
        }
    }
    return loop.Finish();
}
#endif

#ifdef __EMSCRIPTEN__
// The browser owns the loop: main returns at once and the page calls one Step per animation frame. What the
// frames use lives until the run ends.
struct BrowserRun {
    std::unique_ptr<WebHost> host;
    std::unique_ptr<HostLoop<WebHost>> loop;
};

// clang-format off
EM_JS(void, planet_run_ended, (int code), {
    if (typeof Module.onRunEnded === 'function') {
        Module.onRunEnded(code);
    }
});

EM_JS(void, planet_first_frame, (), {
    if (typeof Module.onFirstFrame === 'function') {
        Module.onFirstFrame();
    }
});
// clang-format on

// The run whose frames the browser drives.
BrowserRun* browserRun = nullptr;

void BrowserFrame(void* user) {
    auto* run = static_cast<BrowserRun*>(user);
    const bool more = run->loop->Step();
    if (Engine* engine = Engine::CurrentOrNull(); engine != nullptr && more) {
        PageMirror::Update(*engine);
    }
    if (run->loop->Frames() == 1) {
        planet_first_frame();
    }
    if (more) {
        return;
    }
    emscripten_cancel_main_loop();
    const int code = run->loop->Finish();
    browserRun = nullptr;
    delete run;
    planet_run_ended(code);
}

int RunInBrowser(const HostOptions& options, const std::string& firstScene) {
    std::string error;
    auto run = std::make_unique<BrowserRun>();
    run->host = WebHost::Create(error);
    if (!run->host) {
        Log::Error("no canvas: " + error);
        return 1;
    }
    Log::Info("browser " + std::to_string(run->host->Width()) + "x" + std::to_string(run->host->Height()) +
              ": " + run->host->Description());
    if (!options.gpsLatitude) {
        WebHost::UsePositionOfTheDevice();
    }
    run->loop = std::make_unique<HostLoop<WebHost>>(*run->host, options, firstScene);
    if (!run->loop->Start()) {
        return 1;
    }
    // No fixed rate: one frame per animation frame, which the browser pauses in hidden tabs.
    browserRun = run.release();
    emscripten_set_main_loop_arg(BrowserFrame, browserRun, 0, EM_FALSE);
    return 0;
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// One frame driven by someone other than the page's animation frames: an XR session's own frames, which a
// headset runs at its display's rate while the page's are paused.
extern "C" EMSCRIPTEN_KEEPALIVE void planet_browser_step() {
    if (browserRun != nullptr) {
        BrowserFrame(browserRun);
    }
}
#endif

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
    if (!SceneRegistry::Contains(firstScene)) {
        Log::Error("no scene named \"" + firstScene + "\"");
        return 2;
    }

    // Without a context nothing GL is touched: the error is logged and the run ends with 1.
#ifdef __EMSCRIPTEN__
    return RunInBrowser(options, firstScene);
#else
    std::string error;
    if (options.headless) {
        std::unique_ptr<HeadlessHost> host = HeadlessHost::Create(options.width, options.height, error);
        if (!host) {
            Log::Error("no headless GL context: " + error);
            return 1;
        }
        Log::Info("headless " + std::to_string(host->Width()) + "x" + std::to_string(host->Height()) + ": " +
                  host->Description());
        return RunLoop(*host, options, firstScene);
    }
    std::unique_ptr<WindowHost> host = WindowHost::Create(options.width, options.height, error);
    if (!host) {
        Log::Error("no window: " + error + " (--headless renders without a display)");
        return 1;
    }
    Log::Info("window " + std::to_string(host->Width()) + "x" + std::to_string(host->Height()) + ": " +
              host->Description());
    return RunLoop(*host, options, firstScene);
#endif
}

}  // namespace platform

// The place list with the Moon's 1681 places, as the planet scene builds it, on the headless context at
// 1280x720: opening it (every entry created), one search keystroke (every entry filtered) and a steady
// frame with the list open and the search field focused (event step, behaviours, draw-list build, GL pass).
// Reports CPU time and heap allocations; the steady frame's goal is 0.

#include "app/canvases/canvases.h"
#include "navigation/planet.h"
#include "navigation/poi_list.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/scene_registry.h"
#include "platform/device/application.h"
#include "platform/device/input.h"
#include "platform/device/screen.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/gl_ui_pass.h"
#include "platform/host/headless_host.h"
#include "platform/render/shader.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_layout.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "allocation_counter.h"

namespace {

using namespace platform;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

struct ListScene {
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<Engine> engine;
    SceneObject* root = nullptr;
    planet::PoiList* list = nullptr;
    InputField* search = nullptr;
    std::string error;

    bool Build() {
        host = HeadlessHost::Create(WIDTH, HEIGHT, error);
        if (!host) {
            return false;
        }
        const std::string folder = std::string(PLANET_SOURCE_DIR) + "/assets/shaders";
        Shader::LoadFolder(folder);
        renderer = GlRenderer::Create(folder, error);
        if (!renderer) {
            return false;
        }
        renderer->SetTarget(host->Framebuffer(), WIDTH, HEIGHT);
        Screen::SetSize(WIDTH, HEIGHT);
        Application::SetPlatformOverride(RuntimePlatform::LinuxDesktop);
        planet::Planet::SetCurrentPlanet("Model2_Moon");
        engine = std::make_unique<Engine>();
        engine->SetFixedDeltaTime(1.0 / 60.0);
        engine->SetPhaseHook(FramePhase::DeviceInput, [] { Input::BeginFrame(); });
        // The pointer rests over the list.
        engine->SetPhaseHook(FramePhase::WindowInput, [] { InputFeed::MouseMove({640, 400}); });
        engine->SetPhaseHook(FramePhase::UiEvents, [this] { EventSystem::Update(*engine); });
        renderer->AddPass(std::make_unique<GlUiPass>());
        UiLayout::RunInEveryFrame(*engine);
        engine->SetUiHook([this](Engine& e) { renderer->RenderOverlay(e); });
        SceneRegistry::Register("PoiListBench",
                                [](platform::Scene& scene) { planet::BuildPoiListCanvas(scene); });
        engine->LoadScene("PoiListBench");
        root = &engine->ActiveScene().RootObjects()[0];
        list = root->GetComponent<planet::PoiList>();
        search = list->SearchText.Get();
        Open();
        return true;
    }

    // Opens the list afresh: the entries of the last opening go at the end of the frame.
    void Open() {
        root->SetActive(false);
        engine->RunFrame();
        root->SetActive(true);
        engine->RunFrame();
    }
};

ListScene& Shared() {
    static ListScene scene = [] {
        ListScene s;
        s.Build();
        return s;
    }();
    return scene;
}

#define SHARED_OR_SKIP(s)                                            \
    ListScene& s = Shared();                                         \
    if (!s.engine) {                                                 \
        state.SkipWithError(("no headless GL: " + s.error).c_str()); \
        return;                                                      \
    }

// Opening the Moon's list: 1681 entries cloned from the template, named, labelled and sorted.
void BM_PoiListOpenMoon(benchmark::State& state) {
    SHARED_OR_SKIP(s);
    int64_t counted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.root->SetActive(false);
        s.engine->RunFrame();
        const int64_t before = allocations.load();
        state.ResumeTiming();
        s.root->SetActive(true);
        state.PauseTiming();
        counted += allocations.load() - before;
        s.engine->RunFrame();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(s.list->Items().size());
    state.counters["allocs/open"] = static_cast<double>(counted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PoiListOpenMoon)->Unit(benchmark::kMillisecond);

// One keystroke in the search field: every entry's name lower-cased and matched.
void BM_PoiListSearchKeystroke(benchmark::State& state) {
    SHARED_OR_SKIP(s);
    int64_t n = 0;
    const int64_t before = allocations.load();
    for (auto _ : state) {
        s.search->SetText(n++ % 2 == 0 ? "ma" : "mar");
    }
    state.counters["allocs/keystroke"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    s.search->SetText("");
}
BENCHMARK(BM_PoiListSearchKeystroke)->Unit(benchmark::kMicrosecond);

// A frame with the list open, nothing typed: the list keeps the menu flag and checks for a press outside.
void BM_PoiListSteadyFrame(benchmark::State& state) {
    SHARED_OR_SKIP(s);
    for (int i = 0; i < 60; ++i) {
        s.engine->RunFrame();
    }
    const int64_t before = allocations.load();
    for (auto _ : state) {
        s.engine->RunFrame();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["focused"] = s.search->IsFocused() ? 1.0 : 0.0;
}
BENCHMARK(BM_PoiListSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// One UI frame on the headless context (Mesa llvmpipe here) at 1280x720: the event step (layout, hit test,
// pointer events), the behaviours (the scroll list's glide), the draw-list build and the GL pass, with a
// dialog (frame, title, eleven-line message, three two-line buttons) over a 1681-row scroll list. Reports
// CPU time and heap allocations per steady frame (the goal is 0), draw calls and canvas uploads.

#include "platform/core/engine.h"
#include "platform/device/input.h"
#include "platform/device/screen.h"
#include "platform/gl/gl_renderer.h"
#include "platform/gl/gl_ui_pass.h"
#include "platform/host/headless_host.h"
#include "platform/render/shader.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_object.h"
#include "platform/ui/vertical_layout_group.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "allocation_counter.h"

namespace {

using namespace platform;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
constexpr int ROWS = 1681;

SceneObject& Place(SceneObject& parent, const std::string& name, glm::vec2 anchorMin, glm::vec2 anchorMax,
                   glm::vec2 size, glm::vec2 position) {
    SceneObject& o = ui::CreateUiObject(parent, name);
    RectTransform& rt = *o.GetComponent<RectTransform>();
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return o;
}

Text& Label(SceneObject& parent, const std::string& text, int size, TextAnchor anchor) {
    SceneObject& o = ui::CreateUiObject(parent, "Text");
    o.GetComponent<RectTransform>()->Stretch();
    Text& t = o.AddComponent<Text>();
    t.SetText(text);
    t.SetFontSize(size);
    t.SetAlignment(anchor);
    t.SetColor(Color::White());
    t.SetRaycastTarget(false);
    return t;
}

// The UI of a run: a list canvas below a dialog canvas, driven by the headless renderer.
struct Scene {
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<Engine> engine;
    GlUiPass* pass = nullptr;
    ScrollRect* scroll = nullptr;
    std::function<void()> input;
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
        engine = std::make_unique<Engine>();
        engine->SetFixedDeltaTime(1.0 / 60.0);
        engine->SetPhaseHook(FramePhase::DeviceInput, [] { Input::BeginFrame(); });
        engine->SetPhaseHook(FramePhase::WindowInput, [this] {
            if (input) {
                input();
            }
        });
        engine->SetPhaseHook(FramePhase::UiEvents, [this] { EventSystem::Update(*engine); });
        pass = static_cast<GlUiPass*>(&renderer->AddPass(std::make_unique<GlUiPass>()));
        UiLayout::RunInEveryFrame(*engine);
        engine->SetUiHook([this](Engine& e) { renderer->RenderOverlay(e); });

        Canvas& list = ui::CreateCanvas(engine->ActiveScene(), "PoiList", {1280, 720});
        SceneObject& viewport = Place(list.Owner(), "Viewport", {0, 0}, {0, 1}, {500, -40}, {270, 0});
        viewport.AddComponent<Image>().SetColor(Color(0.1f, 0.1f, 0.15f, 1.0f));
        scroll = &viewport.AddComponent<ScrollRect>();
        SceneObject& content = ui::CreateUiObject(viewport, "ContentPanel");
        content.AddComponent<VerticalLayoutGroup>().SetSpacing(2.0f);
        scroll->SetContent(content.GetComponent<RectTransform>());
        for (int i = 0; i < ROWS; ++i) {
            SceneObject& row = ui::CreateUiObject(content, "Place" + std::to_string(i));
            row.GetComponent<RectTransform>()->SetSizeDelta({0, 44});
            row.AddComponent<Image>().SetColor(Color(0.2f, 0.3f, 0.6f, 1.0f));
            row.AddComponent<Button>().OnClick().AddListener([] {});
            Label(row, "Crater number " + std::to_string(i), 20, TextAnchor::MiddleLeft);
        }

        Canvas& dialog = ui::CreateCanvas(engine->ActiveScene(), "MessageBox", {1280, 720});
        dialog.SetSortingOrder(10);
        SceneObject& frame =
            Place(dialog.Owner(), "BorderImage", {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 500}, {0, 0});
        frame.AddComponent<Image>().SetColor(Color(0.05f, 0.07f, 0.12f, 0.95f));
        SceneObject& title = Place(frame, "TitleText", {0, 1}, {1, 1}, {0, 60}, {0, -40});
        Label(title, "NOTE", 32, TextAnchor::MiddleCenter);
        SceneObject& message = Place(frame, "Background", {0, 0}, {1, 1}, {-60, -200}, {0, 20});
        std::string text;
        for (int line = 0; line < 11; ++line) {
            text +=
                "A line of the message that tells the user what is going on, " + std::to_string(line) + "\n";
        }
        Label(message, text, 18, TextAnchor::MiddleCenter);
        const char* buttons[] = {"WIFI AND\nMOBILE", "WIFI\nONLY", "DON'T\nDOWNLOAD"};
        for (int b = 0; b < 3; ++b) {
            SceneObject& button = Place(frame, "Button" + std::to_string(b), {0, 0}, {0, 0}, {260, 80},
                                        {160.0f + 290.0f * static_cast<float>(b), 60});
            button.AddComponent<Image>().SetColor(Color(0.2f, 0.4f, 0.9f, 1.0f));
            button.AddComponent<Button>().OnClick().AddListener([] {});
            Label(button, buttons[b], 24, TextAnchor::MiddleCenter);
        }
        // Warm up: glyphs rasterised, buffers grown, the first uploads done.
        for (int i = 0; i < 10; ++i) {
            engine->RunFrame();
        }
        return true;
    }
};

Scene& Shared() {
    static Scene scene = [] {
        Scene s;
        s.Build();
        return s;
    }();
    return scene;
}

void Run(benchmark::State& state, const std::function<void(int64_t)>& feed) {
    Scene& s = Shared();
    if (!s.engine) {
        state.SkipWithError(("no headless GL: " + s.error).c_str());
        return;
    }
    int64_t frame = 0;
    s.input = [&] { feed(frame); };
    // One round of each pattern before counting (the scrolling one takes 100 frames), so every row it shows
    // has been laid out once and every buffer has met its largest size.
    for (int i = 0; i < 100; ++i, ++frame) {
        s.engine->RunFrame();
    }
    int64_t drawCalls = 0;
    int64_t uploads = 0;
    const int64_t before = allocations.load();
    for (auto _ : state) {
        s.engine->RunFrame();
        drawCalls += s.pass->LastFrame().DrawCalls;
        uploads += s.pass->LastFrame().Uploads;
        ++frame;
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(allocations.load() - before) / frames;
    state.counters["draws/frame"] = static_cast<double>(drawCalls) / frames;
    state.counters["uploads/frame"] = static_cast<double>(uploads) / frames;
    s.input = nullptr;
}

// Nothing changes: the pointer rests over a dialog button.
void BM_UiFrameSteady(benchmark::State& state) {
    Run(state, [](int64_t) { InputFeed::MouseMove({350, 170}); });
}
BENCHMARK(BM_UiFrameSteady)->Unit(benchmark::kMicrosecond);

// The pointer moves between two dialog buttons every frame: exits, enters and tints, one upload a frame.
void BM_UiFrameHover(benchmark::State& state) {
    Run(state, [](int64_t frame) {
        InputFeed::MouseMove(frame % 2 == 0 ? glm::vec2(350, 170) : glm::vec2(640, 170));
    });
}
BENCHMARK(BM_UiFrameHover)->Unit(benchmark::kMicrosecond);

// The wheel scrolls the list down and up again: other rows come into view every frame.
void BM_UiFrameScrolling(benchmark::State& state) {
    Shared().engine->ActiveScene().RootObjects()[1].SetActive(false);
    Run(state, [](int64_t frame) {
        InputFeed::MouseMove({500, 400});
        InputFeed::Wheel((frame / 50) % 2 == 0 ? -0.1f : 0.1f);
    });
    Shared().engine->ActiveScene().RootObjects()[1].SetActive(true);
}
BENCHMARK(BM_UiFrameScrolling)->Unit(benchmark::kMicrosecond);

// The CPU side alone, steady: the event step and a draw-list build, no engine frame and no GL.
void BM_UiCpuSteady(benchmark::State& state) {
    Scene& s = Shared();
    if (!s.engine) {
        state.SkipWithError(("no headless GL: " + s.error).c_str());
        return;
    }
    const int64_t before = allocations.load();
    for (auto _ : state) {
        EventSystem::Update(*s.engine);
        UiLayout::Run(*s.engine, true);
    }
    state.counters["allocs/frame"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UiCpuSteady)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

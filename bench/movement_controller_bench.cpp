// The movement controls' per-frame step on Earth with a device fix (the table of 369 places searched for
// the device location on every frame, the status line and the buttons decided): CPU time and heap
// allocations per frame (target: 0).

#include "engine/m2_model.h"
#include "navigation/location_service.h"
#include "navigation/movement_controller.h"
#include "navigation/planet.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/device/location_service.h"
#include "platform/host/device_hooks.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <benchmark/benchmark.h>

#include "allocation_counter.h"

namespace {

// A planet model that loads nothing: the location status only asks which model is shown.
class IdleModel : public planet::M2Model {
public:
    void OnEnable() override {}
    void OnUpdate() override {}
    void OnDestroy() override {}
};

platform::SceneObject& UiObject(platform::Engine& engine, platform::SceneObject& parent, const char* name) {
    platform::SceneObject& object = engine.CreateObject(name, &parent);
    object.AddComponent<platform::RectTransform>();
    return object;
}

void BM_MovementControllerFrame(benchmark::State& state, bool fix) {
    platform::Log::SetQuiet(true);
    planet::UlvexEngine::ResetSettings();
    planet::LocationService::ResetState();
    planet::Planet::SetCurrentPlanet("Model2_Earth");
    if (fix) {
        platform::LocationService::SetDesktopFix(48.85f, 2.35f);
    } else {
        platform::LocationService::ClearDesktopFix();
    }
    platform::Engine engine;
    platform::InstallDeviceHooks(engine);
    engine.SetFixedDeltaTime(0.5);
    platform::SceneObject& root = engine.CreateObject("Planet");
    root.SetTag("PlanetModelRoot");
    engine.CreateObject("Model2_Earth", &root).AddComponent<IdleModel>();
    engine.CreateObject("LocationService").AddComponent<planet::LocationService>();

    platform::SceneObject& canvas = engine.CreateObject("MovementCanvas");
    canvas.SetActive(false);
    canvas.AddComponent<platform::RectTransform>();
    auto& controller = canvas.AddComponent<planet::MovementController>();
    controller.StatusMessage = &UiObject(engine, canvas, "StatusMessage").AddComponent<platform::Text>();
    controller.ResetLocationButton =
        &UiObject(engine, canvas, "ResetLocationButton").AddComponent<platform::Button>();
    controller.PoiListButton = &UiObject(engine, canvas, "PoiListButton").AddComponent<platform::Button>();
    canvas.SetActive(true);
    // Past the location routine's two waits: the fix is taken, or the routine has given up.
    engine.RunFrames(30);

    const long long before = allocations.load();
    for (auto _ : state) {
        engine.RunFrame();
    }
    state.counters["allocs/frame"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["reset shown"] = controller.ResetLocationButton->Owner().ActiveSelf() ? 1.0 : 0.0;
    state.counters["status shown"] = controller.StatusMessage->Owner().ActiveSelf() ? 1.0 : 0.0;
    planet::LocationService::ResetState();
}
BENCHMARK_CAPTURE(BM_MovementControllerFrame, fix, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MovementControllerFrame, no_fix, false)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Frame loop cost with ~1000 behaviours, and heap allocations per steady-state frame (target: 0).
#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "allocation_counter.h"

namespace {

using platform::Behaviour;
using platform::Engine;
using platform::Routine;
using platform::SceneObject;

class Spinner : public Behaviour {
public:
    void OnUpdate() override {
        angle += platform::Time::DeltaTime();
        Transform().SetLocalRotation(glm::angleAxis(angle, glm::vec3(0, 1, 0)));
    }
    // Reads the position after the update phase has changed rotations, so each frame both writes
    // and reads transforms.
    void OnLateUpdate() override { sum += Transform().Position().x; }
    float angle = 0;
    float sum = 0;
};

// Waits in every way a routine can, forever.
class Waiter : public Behaviour {
public:
    void OnStart() override { StartRoutine(Loop()); }
    Routine Loop() {
        for (;;) {
            co_await platform::NextFrame{};
            co_await platform::WaitSeconds{0.05};
            co_await platform::EndOfFrame{};
            // The counter runs on across passes, so the condition holds on every third evaluation:
            // false at 1 and 2, true at 3.
            co_await platform::WaitUntil{[this] { return ++ticks % 3 == 0; }};
            // Each pass creates a new nested routine, which makes starting and finishing routines
            // part of the steady state.
            co_await Nested();
        }
    }
    Routine Nested() { co_await platform::NextFrame{}; }
    int ticks = 0;
};

// Looks things up by tag and name each frame, as UI and status behaviours do.
class Finder : public Behaviour {
public:
    void OnUpdate() override {
        Engine& engine = Owner().OwnerEngine();
        found += engine.FindWithTag("Target") != nullptr;
        // The parent is used without a null check; Build places every leaf under a group. A Finder
        // sits on the first leaf of its group, so the lookup has to pass several siblings.
        found += Owner().Parent()->FindInChildren("leaf-7") != nullptr;
    }
    int found = 0;
};

// With count = 1000 this makes 100 groups of ten leaves, carrying 1000 Spinners, 250 Waiters and
// 20 Finders.
void Build(Engine& engine, int count) {
    SceneObject& root = engine.CreateObject("root");
    engine.CreateObject("target").SetTag("Target");
    for (int i = 0; i < count; ++i) {
        // Every tenth leaf opens a new group; the others join the newest one, which is root's last
        // child. Index 0 opens a group, so root has a child before it is indexed.
        SceneObject& group =
            i % 10 == 0 ? engine.CreateObject("group", &root) : root.Child(root.ChildCount() - 1);
        SceneObject& leaf = engine.CreateObject("leaf-" + std::to_string(i % 10), &group);
        leaf.AddComponent<Spinner>();
        if (i % 4 == 0) {
            leaf.AddComponent<Waiter>();
        }
        if (i % 50 == 0) {
            leaf.AddComponent<Finder>();
        }
    }
}

void BM_FrameLoop(benchmark::State& state) {
    Engine engine;
    engine.SetFixedDeltaTime(1.0 / 60.0);
    // Empty input and render hooks keep device and drawing work out of the measured frame.
    engine.SetPhaseHook(platform::FramePhase::DeviceInput, [] {});
    engine.SetRenderHook([](Engine&) {});
    Build(engine, static_cast<int>(state.range(0)));
    engine.RunFrames(120);  // warm up: every reused list reaches its size
    // Read only after the warm-up, so building the scene and growing the lists do not count.
    long long before = allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        engine.RunFrame();
        ++frames;
    }
    long long allocated = allocations.load() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocated) / static_cast<double>(frames);
    state.counters["routines"] = static_cast<double>(engine.Routines().Count());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_FrameLoop)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

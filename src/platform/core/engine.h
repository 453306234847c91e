#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"
#include "platform/core/scene_load_operation.h"
#include "platform/core/scene_object.h"

namespace platform {

class Behaviour;
class Camera;

// The fixed steps at the start of a frame, in the order they run. Each holds at most one hook.
enum class FramePhase {
    // Forgets last frame's input events; sensors and the location service advance.
    DeviceInput,
    // The window's events of this frame.
    WindowInput,
    // The scripted input due in this frame: device events, and UI clicks queued for UiEvents.
    ScriptedInput,
    // The UI event system, after every input of the frame and before any behaviour sees it.
    UiEvents,
    // The one drain point of every download, before any behaviour looks at its requests.
    HttpPump,
};
inline constexpr std::size_t FRAME_PHASE_COUNT = static_cast<std::size_t>(FramePhase::HttpPump) + 1;

// Owns the scenes, the time and the frame loop. One frame (RunFrame):
//   1. Time::Advance
//   2. the phase hooks in FramePhase order, whatever the order they were set in: device input, window
//      input, scripted input, UI events, HTTP pump
//   3. scene loads requested on an earlier frame (LoadSceneAsync)
//   4. start step: OnStart of behaviours enabled since, before their first update
//   5. OnUpdate of every active and enabled behaviour (enable order), then routines waiting for the next
//      frame, seconds, a condition or an operation
//   6. OnLateUpdate
//   7. layout hook: what the frame will draw is laid out from the state the behaviours left (the UI's rects
//      and draw lists), so that the drawing hooks only draw
//   8. render hook (the renderer calls NotifyPreCull / NotifyPostRender around each camera)
//   9. UI hook
//  10. end of frame: EndOfFrame waits, deferred destroys, a LoadScene called during the frame, OnQuit after
//      Quit
// Behaviours enabled during a frame are started and updated from the next frame on.
// The engine constructed last is Current(); it allocates nothing in steady-state frames.
class Engine {
public:
    using Hook = std::function<void(Engine&)>;

    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Destroys every object (OnDisable, OnDestroy) in both scenes.
    ~Engine();

    static Engine& Current();
    static Engine* CurrentOrNull();

    // Scenes and objects.
    Scene& ActiveScene() const { return *activeScene; }
    // Roots moved here by DontDestroyOnLoad.
    Scene& KeptScene() const { return *keptScene; }
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    // Deferred to the end of the current (or, between frames, the next) frame.
    void Destroy(SceneObject* object);
    void DontDestroyOnLoad(SceneObject& object);
    // First object active in the hierarchy with this name / tag: active scene, then kept scene.
    SceneObject* Find(std::string_view name) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType(Lookup lookup = Lookup::ShownOnly) const;
    // Clears `out`, then fills it in hierarchy order over the active scene, then the kept scene.
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, Lookup lookup = Lookup::ShownOnly) const;
    template <class F>
    SceneObject* VisitAll(F&& visit, Lookup lookup) const;

    // Single-mode loads: every root of the active scene is destroyed, then the registered builder fills a new
    // active scene. Both throw std::invalid_argument ("scene name") for an unregistered name.
    // Between frames LoadScene is immediate; during a frame it happens at the end of that frame.
    void LoadScene(const std::string& name);
    // Happens in the scene-load step of the next frame.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);

    // Frame loop.
    void RunFrame();
    // Runs up to `count` frames, stopping after the frame in which Quit was called; returns the frames run.
    int RunFrames(int count);
    bool InFrame() const { return inFrame; }
    void SetFixedDeltaTime(double seconds);

    // Replaces the hook of this phase; an empty function clears it.
    void SetPhaseHook(FramePhase phase, std::function<void()> hook);
    void SetLayoutHook(Hook hook);
    void SetRenderHook(Hook hook);
    void SetUiHook(Hook hook);
    // For the renderer, around each camera: OnPreCull / OnPostRender of every active and enabled behaviour.
    void NotifyPreCull(Camera& camera);
    void NotifyPostRender(Camera& camera);
    // From the host, between frames.
    void NotifyFocus(bool focused);
    void NotifyPause(bool paused);

    // The first Quit fixes the exit code; OnQuit goes to the active behaviours at the end of the frame (at
    // once between frames).
    void Quit(int exitCode = 0);
    bool IsQuitting() const { return quitting; }
    int ExitCode() const { return exitCode; }

    RoutineScheduler& Routines() { return routines; }

private:
    friend class Behaviour;
    friend class SceneObject;
    friend class Scene;

    // Lifecycle.
    bool Suspended() const { return activationSuspended > 0; }
    void RefreshBehaviour(Behaviour& behaviour);
    // OnCreate / OnEnable / OnDisable for every behaviour of the subtree, as its state requires.
    void RefreshTree(SceneObject& root);
    void ComponentAdded(Component& component);
    void ActivationChanged(SceneObject& object);
    void DestroyNow(SceneObject& object);
    void DestroyAll(Scene& scene);
    void ProcessDestroys();
    void PerformLoad(const std::string& name);
    void PerformPendingLoads();
    void StartStep();
    void NotifyQuit();
    // Which active behaviours a broadcast reaches: every enabled one, or only those already started.
    enum class Reach { Enabled, Started };
    // Calls `step` on a snapshot of the active behaviours, so callbacks may enable and disable others.
    template <class... Params>
    void Broadcast(Reach reach, void (Behaviour::*step)(Params...), std::type_identity_t<Params>... args);
    void RemovePendingStart(Behaviour& behaviour);
    void CollectBehaviours(SceneObject& root, std::vector<Behaviour*>& out);
    template <class... Params, class... Args>
    void Invoke(Behaviour& behaviour, void (Behaviour::*step)(Params...), Args&&... args);
    template <class F>
    void Guarded(F&& call);

    // Reused snapshot lists, one per nesting depth, so callbacks may change the lists being walked.
    std::vector<Behaviour*>& AcquireSnapshot();
    void ReleaseSnapshot();

    std::unique_ptr<Scene> activeScene;
    std::unique_ptr<Scene> keptScene;
    int activationSuspended = 0;
    // Behaviour callbacks in progress (a sync load from inside one waits for the end of the frame).
    int callbackDepth = 0;
    // Active and enabled behaviours in enable order.
    std::vector<Behaviour*> activeBehaviours;
    std::vector<Behaviour*> pendingStart;
    std::vector<Handle<SceneObject>> pendingDestroy;
    std::vector<std::unique_ptr<std::vector<Behaviour*>>> snapshots;
    std::size_t snapshotDepth = 0;
    RoutineScheduler routines;

    struct PendingLoad {
        std::string name;
        std::shared_ptr<SceneLoadOperation> operation;
        std::int64_t frame;
    };
    std::vector<PendingLoad> pendingLoads;
    std::vector<PendingLoad> dueLoads;
    std::string deferredLoad;
    bool hasDeferredLoad = false;

    std::array<std::function<void()>, FRAME_PHASE_COUNT> phaseHooks;
    Hook layoutHook;
    Hook renderHook;
    Hook uiHook;

    bool inFrame = false;
    bool quitting = false;
    bool quitNotified = false;
    int exitCode = 0;
    Engine* previous = nullptr;
};

template <class F>
SceneObject* Engine::VisitAll(F&& visit, Lookup lookup) const {
    for (const Scene* scene : {activeScene.get(), keptScene.get()}) {
        for (std::size_t i = 0; i < scene->roots.size(); ++i) {
            if (SceneObject* found = scene->roots[i]->VisitPreorder(visit, lookup)) {
                return found;
            }
        }
    }
    return nullptr;
}

template <class T>
T* Engine::FindObjectOfType(Lookup lookup) const {
    T* result = nullptr;
    VisitAll(
        [&](SceneObject& object) {
            result = object.GetComponent<T>();
            return result != nullptr;
        },
        lookup);
    return result;
}

template <class T>
void Engine::FindObjectsOfType(std::vector<T*>& out, Lookup lookup) const {
    out.clear();
    VisitAll(
        [&](SceneObject& object) {
            for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
                if (auto* found = dynamic_cast<T*>(&object.ComponentAt(i))) {
                    out.push_back(found);
                }
            }
            return false;
        },
        lookup);
}

}  // namespace platform

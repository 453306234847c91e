#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

namespace platform {

class Camera;
class Engine;

// A component the frame loop calls. Lifecycle (all on the main thread):
// - OnCreate once, when the object is first active in the hierarchy (whether or not the behaviour is
// enabled);
// - OnEnable / OnDisable whenever "active in hierarchy and enabled" turns on / off;
// - OnStart once, before the first OnUpdate, in the frame's start step;
// - OnUpdate, then OnLateUpdate after every behaviour's OnUpdate, once per frame while active and enabled;
// - OnDestroy at the end of the frame it was destroyed in, after OnDisable, only if OnCreate ran.
// Focus, pause, quit and the per-camera notifications go to behaviours that are active and enabled.
// An exception escaping any of these is logged and ends that call only.
class Behaviour : public Component {
public:
    Behaviour() = default;
    // The copy keeps the enabled flag; it has not been created, started or enabled yet and runs no routines.
    Behaviour(const Behaviour& other);
    ~Behaviour() override;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const { return enabledNotified; }

    // Runs the routine at once up to its first wait; the frame loop resumes it from then on. An object that
    // is not active in the hierarchy cannot start routines: the error is logged and an empty handle returned.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle routine);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle routine) const;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnFocus(bool focused) { (void)focused; }
    virtual void OnPause(bool paused) { (void)paused; }
    virtual void OnQuit() {}
    virtual void OnPreCull(Camera& camera) { (void)camera; }
    virtual void OnPostRender(Camera& camera) { (void)camera; }

    Behaviour* AsBehaviour() final { return this; }

private:
    friend class Engine;
    friend class RoutineScheduler;
    bool enabled = true;
    bool created = false;
    bool enabledNotified = false;
    bool started = false;
    bool destroyed = false;
    std::uint32_t routineCount = 0;
};

}  // namespace platform

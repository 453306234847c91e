/*
 * Registers two hooks that capture nothing, since input, location, script and time are all reached
 * through static calls. Without a loaded script the second hook does nothing, so it can stay
 * installed in every run.
 */
#include "platform/host/device_hooks.h"

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/device/input.h"
#include "platform/device/location_service.h"
#include "platform/device/scripted_input.h"

namespace platform {

void InstallDeviceHooks(Engine& engine) {
    engine.SetPhaseHook(FramePhase::DeviceInput, [] {
        Input::BeginFrame();
        LocationService::Tick(Time::DeltaTime());
    });
    engine.SetPhaseHook(FramePhase::ScriptedInput, [] {
        if (ScriptedInput::IsLoaded()) {
            // Frame 1 of the engine is frame 0 of a script.
            ScriptedInput::Apply(static_cast<long>(Time::FrameCount() - 1));
        }
    });
}

}  // namespace platform

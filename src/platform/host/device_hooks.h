#pragma once

namespace platform {

class Engine;

// Sets the device-input and scripted-input phases: each frame forgets last frame's input events and lets the
// location service advance; after the host's window events it feeds the scripted input due in this frame.
void InstallDeviceHooks(Engine& engine);

}  // namespace platform

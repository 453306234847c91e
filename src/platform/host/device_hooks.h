#pragma once

namespace platform {

class Engine;

// Adds the frame-start hook that makes each frame's device state: forgets last frame's input events, lets the
// location service advance, then feeds the scripted input due in this frame. Hosts add their own window
// events through InputFeed after it.
void InstallDeviceHooks(Engine& engine);

}  // namespace platform

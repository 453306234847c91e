#pragma once

namespace platform {
class Scene;
}

namespace planet {

// The planet scene's interface: every root canvas, its own message box and the Startup that sets the
// canvases when the scene starts. Runs after the 3D part, whose network monitor gets the connection icon.
void BuildPlanetCanvases(platform::Scene& scene);

}  // namespace planet

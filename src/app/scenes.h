#pragma once

namespace planet {

// Registers the application's scene builders with the engine.
void RegisterScenes();

}  // namespace planet

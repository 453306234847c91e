#pragma once

namespace platform {
class Scene;
}

#include <string>

namespace planet {

struct StartupSceneOptions {
    // A planet's name: answer the dialog and open that planet through the menu, as a person would.
    std::string planetShortcut;
};

// "Startup": the message box and the behaviour that asks for the download mode.
void BuildStartupScene(platform::Scene& scene, const StartupSceneOptions& options = {});

}  // namespace planet

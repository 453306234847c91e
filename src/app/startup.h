#pragma once

#include "platform/core/behaviour.h"

namespace planet {

// Drives the application's first minute. The same behaviour sits in both scenes: in "Startup" it asks for the
// download mode, announces the location request on Android and loads the planet scene; in "Scene-Tarrow" it
// sets the root canvases active or inactive.
class Startup : public platform::Behaviour {
public:
    void OnStart() override;

    void StartupStep1();
    void WifiOnly();
    void StartupStep2();
    void ShowMainMenuScreen();
    void InitUI();
};

}  // namespace planet

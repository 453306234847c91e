#pragma once

#include "platform/core/behaviour.h"

#include <string>

namespace planet {

// Automation for `--planet NAME`: presses "WIFI AND MOBILE" in the download-mode dialog, then the planet
// menu's NORMAL button of NAME, so everything runs and reports exactly as after a person's presses. Lives
// across the scene load and ends after the second press.
class PlanetShortcut : public platform::Behaviour {
public:
    std::string PlanetName;

    void OnCreate() override;
    void OnUpdate() override;

private:
    bool answered = false;
};

}  // namespace planet

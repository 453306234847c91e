#pragma once

#include "platform/core/behaviour.h"

namespace planet {

// A button that quits the application.
class ExitAppHandler : public platform::Behaviour {
public:
    void OnStart() override;
    void ExitApplication();
};

}  // namespace planet

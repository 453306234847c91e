#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"

namespace platform {
class Canvas;
}

namespace planet {

// The back key on a canvas: back to the previous canvas, or, on a canvas without one, the end of the
// application (exit code 0).
class MenuNavigation : public platform::Behaviour {
public:
    platform::Handle<platform::Canvas> PreviousMenu;

    void OnStart() override;
    void OnUpdate() override;

private:
    platform::Handle<platform::Canvas> CurrentMenu;
};

}  // namespace planet

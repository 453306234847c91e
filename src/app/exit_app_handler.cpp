/*
 * Hooks the Button on the same object, if there is one, so that a click quits the running engine.
 */
#include "app/exit_app_handler.h"

#include "platform/core/engine.h"
#include "platform/ui/button.h"

namespace planet {

void ExitAppHandler::OnStart() {
    if (auto* button = Owner().GetComponent<platform::Button>()) {
        button->OnClick().AddListener([this] { ExitApplication(); });
    }
}

void ExitAppHandler::ExitApplication() {
    platform::Engine::Current().Quit();
}

}  // namespace planet

/*
 * On Escape, swaps the canvas found in OnStart for PreviousMenu, or quits when that handle is
 * empty.
 */
#include "app/menu_navigation.h"

#include "platform/core/engine.h"
#include "platform/device/input.h"
#include "platform/ui/canvas.h"

namespace planet {

void MenuNavigation::OnStart() {
    CurrentMenu = Owner().GetComponent<platform::Canvas>();
}

void MenuNavigation::OnUpdate() {
    if (!platform::Input::GetKeyDown(platform::Key::Escape)) {
        return;
    }
    platform::Canvas* previous = PreviousMenu.Get();
    if (previous == nullptr) {
        platform::Engine::Current().Quit(0);
        return;
    }
    // Without a Canvas on this object nothing is hidden, but the previous one still appears.
    if (platform::Canvas* current = CurrentMenu.Get()) {
        current->Owner().SetActive(false);
    }
    previous->Owner().SetActive(true);
}

}  // namespace planet

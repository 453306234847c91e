/*
 * Drives a button by gaze. Entering an interactable button shows the empty indicator and starts a
 * routine that adds each frame's time to the fill and invokes the click listeners when it is full.
 * Leaving stops the routine, and a click invokes the same listeners without the wait.
 */
#include "vr/vr_button.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

#include <algorithm>

namespace planet {

void VrButton::OnCreate() {
    button = Owner().GetComponent<platform::Button>();
    ResetIndicator(false);
}

bool VrButton::Interactable() const {
    const platform::Button* b = button.Get();
    return b != nullptr && b->Interactable();
}

void VrButton::ResetIndicator(bool shown) {
    fill = 0.0f;
    if (platform::Image* image = CoolingImage.Get()) {
        image->SetFillAmount(0.0f);
        image->Owner().SetActive(shown);
    }
}

void VrButton::OnPointerEnter(const platform::PointerEventData& pointerEventData) {
    platform::Log::Info("Button " + Owner().Name() + " OnPointerEnter");
    if (platform::Button* b = button.Get()) {
        b->OnPointerEnter(pointerEventData);
    }
    if (Interactable()) {
        ResetIndicator(true);
        StartRoutine(DwellTimeRoutine());
    }
}

platform::Routine VrButton::DwellTimeRoutine() {
    for (;;) {
        co_await platform::EndOfFrame{};
        // Checked again every frame because the button can be disabled or go away during the
        // dwell; its listeners must not run then.
        if (!Interactable()) {
            co_return;
        }
        // The fill grows by the frame's share of dwellTime: at 1 second and frames of 0.25 seconds
        // it is full after four frames. The cap keeps a long frame from passing 1.
        fill = std::min(1.0f, fill + platform::Time::DeltaTime() / dwellTime);
        if (platform::Image* image = CoolingImage.Get()) {
            image->SetFillAmount(fill);
        }
        if (fill >= 1.0f) {
            platform::Log::Info("Button " + Owner().Name() + " DwellTimeRoutine Invoke");
            button->OnClick().Invoke();
            ResetIndicator(false);
            co_return;
        }
    }
}

void VrButton::OnPointerExit(const platform::PointerEventData& pointerEventData) {
    platform::Log::Info("Button " + Owner().Name() + " OnPointerExit");
    if (platform::Button* b = button.Get()) {
        b->OnPointerExit(pointerEventData);
    }
    // The routine stops before the reset; left running, it would go on filling and fire without
    // the gaze.
    StopAllRoutines();
    ResetIndicator(false);
}

void VrButton::OnPointerClick(const platform::PointerEventData& /*eventData*/) {
    platform::Log::Info("Button " + Owner().Name() + " OnPointerClick");
    if (Interactable()) {
        button->OnClick().Invoke();
        ResetIndicator(false);
    }
}

}  // namespace planet

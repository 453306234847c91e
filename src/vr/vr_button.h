#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/ui/pointer_handlers.h"

namespace platform {
class Button;
class Image;
}  // namespace platform

namespace planet {

// A button pressed by looking at it: while the gaze rests on it, the indicator fills, and after dwellTime
// seconds the button fires as if clicked. The trigger clicks it at once.
class VrButton : public platform::Behaviour,
                 public platform::PointerEnterHandler,
                 public platform::PointerExitHandler,
                 public platform::PointerClickHandler {
public:
    // The dwell indicator: a filled image, hidden while idle.
    platform::Handle<platform::Image> CoolingImage;
    // Seconds of steady gaze until the button fires.
    float dwellTime = 1.0f;

    void OnCreate() override;
    void OnPointerEnter(const platform::PointerEventData& pointerEventData) override;
    void OnPointerExit(const platform::PointerEventData& pointerEventData) override;
    void OnPointerClick(const platform::PointerEventData& eventData) override;
    platform::Routine DwellTimeRoutine();

private:
    void ResetIndicator(bool shown);
    bool Interactable() const;

    platform::Handle<platform::Button> button;
    // The dwell progress, 0 to 1; the indicator shows it.
    float fill = 0.0f;
};

}  // namespace planet

#pragma once

#include "platform/core/component.h"
#include "platform/render/color.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/ui_event.h"

namespace platform {

class Image;

// The colours a button multiplies its target graphic by in each state.
struct ColorBlock {
    platform::Color Normal = platform::Color::White();
    platform::Color Highlighted{0.9f, 0.9f, 0.9f, 1.0f};
    platform::Color Pressed{0.7f, 0.7f, 0.7f, 1.0f};
    platform::Color Disabled{0.6f, 0.6f, 0.6f, 0.5f};
    friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

// A clickable UI element. It tints its target graphic (the image on its own object unless another one is
// set) by state: disabled when not interactable, else pressed while held down over it, highlighted while the
// pointer is over it, normal otherwise. A click runs OnClick's listeners when the button is interactable.
class Button : public Component,
               public PointerEnterHandler,
               public PointerExitHandler,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler {
public:
    bool Interactable() const { return interactable; }
    void SetInteractable(bool value);
    // Null when none is set and the button's object has no image.
    Image* TargetGraphic() const;
    void SetTargetGraphic(Image* image);
    const ColorBlock& Colors() const { return colors; }
    void SetColors(const ColorBlock& value);

    UiEvent<>& OnClick() { return onClick; }

    void OnPointerEnter(const PointerEventData& eventData) override;
    void OnPointerExit(const PointerEventData& eventData) override;
    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;
    void OnPointerClick(const PointerEventData& eventData) override;

    void RemapReferences(const CloneMap& map) override;

private:
    void ApplyTint();

    bool interactable = true;
    bool targetSet = false;
    Handle<Image> targetGraphic;
    ColorBlock colors;
    bool hovered = false;
    bool pressed = false;
    UiEvent<> onClick;
};

}  // namespace platform

#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/ui_event.h"

#include <string>

namespace platform {

class Graphic;
class Image;
class Text;

// A one-line text entry. A click on it (or ActivateInputField) gives it the keyboard focus; while focused it
// takes the frame's typed text (window text input and scripted "text" events) and Backspace, which removes
// the last character. Any bytes are kept as typed (invalid UTF-8 shows as U+FFFD). Its text component
// shows the value, left aligned, scrolled so the caret at the end stays in view; the placeholder shows
// while the value is empty. A press elsewhere ends the focus.
class InputField : public Behaviour, public PointerClickHandler, public DeselectHandler {
public:
    static constexpr float CARET_BLINK_SECONDS = 0.5f;
    static constexpr float CARET_WIDTH = 2.0f;

    const std::string& GetText() const { return text; }
    // Runs the value-changed listeners when the value changes.
    void SetText(std::string value);
    UiEvent<const std::string&>& OnValueChanged() { return onValueChanged; }

    Text* TextComponent() const { return textComponent.Get(); }
    void SetTextComponent(Text* component);
    Graphic* Placeholder() const { return placeholder.Get(); }
    void SetPlaceholder(Graphic* graphic);
    // Bytes; 0: no limit. Typed text that would pass it is cut at a character boundary.
    size_t CharacterLimit() const { return characterLimit; }
    void SetCharacterLimit(size_t limit) { characterLimit = limit; }

    bool IsFocused() const;
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerClick(const PointerEventData& eventData) override;
    void OnDeselect() override;
    void OnUpdate() override;
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override;

private:
    void Refresh();
    Image* Caret();

    std::string text;
    UiEvent<const std::string&> onValueChanged;
    Handle<Text> textComponent;
    Handle<Graphic> placeholder;
    Handle<Image> caret;
    size_t characterLimit = 0;
    bool focused = false;
    double focusTime = 0.0;
};

}  // namespace platform

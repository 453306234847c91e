#pragma once

#include "platform/core/component.h"
#include "platform/render/color.h"
#include "platform/ui/rect.h"

namespace platform {

class UiDrawList;

// Where a graphic is drawn in one draw-list build.
struct UiDrawContext {
    // The graphic's rect in draw units: screen pixels on a screen-overlay canvas, canvas units on a
    // world-space one.
    Rect DrawRect;
    // Draw units per canvas unit.
    float Scale = 1.0f;
    // Glyph pixels per canvas unit.
    float TextScale = 1.0f;
    // In draw units; null when nothing clips.
    const Rect* Clip = nullptr;
};

// A UI component that draws into its object's rect: base of Image and Text. Drawn in Color times the tint a
// selectable (a button) applies to it. A raycast target takes part in the event system's hit test.
class Graphic : public Component {
public:
    const platform::Color& Color() const { return color; }
    void SetColor(const platform::Color& value) { color = value; }
    bool RaycastTarget() const { return raycastTarget; }
    void SetRaycastTarget(bool value) { raycastTarget = value; }
    // Set by a button's colour states; white otherwise.
    const platform::Color& Tint() const { return tintColor; }
    void SetTint(const platform::Color& value) { tintColor = value; }
    platform::Color DrawColor() const { return color * tintColor; }

    // Appends this graphic's triangles.
    virtual void Populate(UiDrawList& list, const UiDrawContext& context) = 0;

private:
    platform::Color color = platform::Color::White();
    platform::Color tintColor = platform::Color::White();
    bool raycastTarget = true;
};

}  // namespace platform

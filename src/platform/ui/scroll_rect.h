#pragma once

#include "platform/core/behaviour.h"
#include "platform/ui/pointer_handlers.h"

#include <glm/vec2.hpp>

namespace platform {

class RectTransform;

// A vertical scroll list: its object's rect is the viewport, which clips the content (a child, usually with
// a VerticalLayoutGroup, anchored to the viewport's top). Dragging moves the content with the pointer; the
// wheel moves it by ScrollSensitivity canvas units per notch; after a drag it glides on and slows down
// (inertia). The content never leaves the range where its top or bottom meets the viewport's.
class ScrollRect : public Behaviour, public DragHandler, public ScrollHandler {
public:
    RectTransform* Content() const;
    // Also anchors the content to the viewport's top edge, full width.
    void SetContent(RectTransform* content);
    // Canvas units per wheel notch.
    float ScrollSensitivity() const { return scrollSensitivity; }
    void SetScrollSensitivity(float value) { scrollSensitivity = value; }
    bool Inertia() const { return inertia; }
    void SetInertia(bool value) { inertia = value; }
    // Fraction of the speed left after one second of gliding.
    float DecelerationRate() const { return decelerationRate; }
    void SetDecelerationRate(float value) { decelerationRate = value; }
    // Canvas units per second, y up.
    glm::vec2 Velocity() const { return velocity; }
    void StopMovement() { velocity = glm::vec2(0.0f); }

    // How far the content is scrolled down from its top, in canvas units.
    float ScrollOffset() const;
    void SetScrollOffset(float offset);
    // 1 at the top, 0 at the bottom (1 when everything fits).
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);

    void OnBeginDrag(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;
    void OnEndDrag(const PointerEventData& eventData) override;
    void OnScroll(const PointerEventData& eventData) override;
    void OnLateUpdate() override;
    void RemapReferences(const CloneMap& map) override;

private:
    float MaxOffset() const;
    float PixelsPerUnit() const;

    Handle<RectTransform> content;
    float scrollSensitivity = 40.0f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    glm::vec2 velocity{0.0f};
    bool dragging = false;
    // Movement since the last late update, for the release velocity.
    float dragAccumulated = 0.0f;
};

}  // namespace platform

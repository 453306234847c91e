#pragma once

#include "platform/core/component.h"
#include "platform/ui/rect.h"

#include <glm/vec2.hpp>

namespace platform {

class Canvas;

// The rectangle of a UI object inside its parent's rectangle. Anchors are fractions of the parent's rect
// (min and max per axis); the pivot is a fraction of this rect. Where the two anchors of an axis meet, the
// size on that axis is SizeDelta; where they differ, the rect stretches between them and SizeDelta is added
// to that span. AnchoredPosition moves the pivot away from its anchor point (the anchors' span weighted by
// the pivot). Units are canvas units; the canvas scales them to pixels.
//
// Rects are computed by the UI layout (before the event step and again before drawing), so a rect read in
// a behaviour's update is the one of this frame's event step.
class RectTransform final : public Component {
public:
    glm::vec2 AnchorMin() const { return anchorMin; }
    void SetAnchorMin(glm::vec2 value) { anchorMin = value; }
    glm::vec2 AnchorMax() const { return anchorMax; }
    void SetAnchorMax(glm::vec2 value) { anchorMax = value; }
    void SetAnchors(glm::vec2 min, glm::vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    glm::vec2 Pivot() const { return pivot; }
    void SetPivot(glm::vec2 value) { pivot = value; }
    glm::vec2 SizeDelta() const { return sizeDelta; }
    void SetSizeDelta(glm::vec2 value) { sizeDelta = value; }
    glm::vec2 AnchoredPosition() const { return anchoredPosition; }
    void SetAnchoredPosition(glm::vec2 value) { anchoredPosition = value; }
    // Anchors at the parent's corners, no size delta, no offset: the parent's rect.
    void Stretch();

    // The rect in canvas units, relative to the canvas's lower-left corner.
    const Rect& CanvasRect() const { return canvasRect; }
    // The rect in screen pixels, origin bottom-left. For a world-space canvas: canvas units in the canvas's
    // plane, origin at the canvas rect's lower-left corner.
    Rect ScreenRect() const;
    // The canvas this rect was last laid out in; null before the first layout.
    Canvas* OwnerCanvas() const;
    // The UI layout frame counter at the last layout of this rect (0: never). Objects out of a scroll
    // list's view are not laid out.
    unsigned long LayoutStamp() const { return layoutStamp; }

    // The rect this transform takes inside `parent` (both in canvas units).
    Rect ComputeRect(const Rect& parent) const;

private:
    friend class UiLayout;
    friend class UiLayoutWalker;
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    glm::vec2 anchoredPosition{0.0f};
    Rect canvasRect;
    Handle<Canvas> canvas;
    unsigned long layoutStamp = 0;
};

}  // namespace platform

/*
 * Turns anchors, pivot, size and offset into a rectangle within the parent's, and converts the
 * laid-out result to pixels.
 */
#include "platform/ui/rect_transform.h"

#include "platform/ui/canvas.h"

namespace platform {

void RectTransform::Stretch() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    sizeDelta = glm::vec2(0.0f);
    anchoredPosition = glm::vec2(0.0f);
}

Rect RectTransform::ComputeRect(const Rect& parent) const {
    const glm::vec2 lo = parent.Min() + parent.Size() * anchorMin;
    const glm::vec2 hi = parent.Min() + parent.Size() * anchorMax;
    // With a parent 200 wide at 0, both anchors and the pivot at 0.5, size delta 100 and offset
    // 10: the span is 0, the width 100, the pivot lands at 110 and the left edge at 60.
    const glm::vec2 size = hi - lo + sizeDelta;
    const glm::vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    const glm::vec2 origin = pivotAt - size * pivot;
    return {origin.x, origin.y, size.x, size.y};
}

Rect RectTransform::ScreenRect() const {
    const Canvas* c = canvas.Get();
    if (c == nullptr || c->RenderMode() == CanvasRenderMode::WorldSpace) {
        return canvasRect;
    }
    const float s = c->ScaleFactor();
    return {canvasRect.x * s, canvasRect.y * s, canvasRect.w * s, canvasRect.h * s};
}

Canvas* RectTransform::OwnerCanvas() const {
    return canvas.Get();
}

}  // namespace platform

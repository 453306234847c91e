/*
 * Scrolls by writing the content's anchored y position, which is the only record of the offset.
 * Dragging, the wheel, gliding and the normalised position all go through SetScrollOffset, which
 * clamps to the range given by the laid-out rects. Drag events add up their movement, and the late
 * update turns that into a velocity that carries the content on after release.
 */
#include "platform/ui/scroll_rect.h"

#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace platform {

RectTransform* ScrollRect::Content() const {
    return content.Get();
}

void ScrollRect::SetContent(RectTransform* value) {
    content = value;
    if (value != nullptr) {
        // With anchors and pivot on the top edge, an anchored y of 0 shows the top and a positive
        // y lifts the content by that much. The zero x size delta makes it as wide as the
        // viewport; its height is kept.
        value->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        value->SetPivot({0.5f, 1.0f});
        value->SetSizeDelta({0.0f, value->SizeDelta().y});
        value->SetAnchoredPosition({0.0f, 0.0f});
    }
}

float ScrollRect::MaxOffset() const {
    const RectTransform* c = content.Get();
    const RectTransform* viewport = Owner().GetComponent<RectTransform>();
    if (c == nullptr || viewport == nullptr) {
        return 0.0f;
    }
    // Content 500 high in a viewport of 200 can scroll 300; content that fits gives 0. The rects
    // date from the last layout, so a size change counts only after the next one.
    return std::max(0.0f, c->CanvasRect().h - viewport->CanvasRect().h);
}

float ScrollRect::PixelsPerUnit() const {
    const RectTransform* viewport = Owner().GetComponent<RectTransform>();
    const Canvas* canvas = viewport != nullptr ? viewport->OwnerCanvas() : nullptr;
    return canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
}

float ScrollRect::ScrollOffset() const {
    const RectTransform* c = content.Get();
    return c != nullptr ? c->AnchoredPosition().y : 0.0f;
}

void ScrollRect::SetScrollOffset(float offset) {
    if (RectTransform* c = content.Get()) {
        const float clamped = std::clamp(offset, 0.0f, MaxOffset());
        // std::clamp passes NaN through, so it is turned into 0 here before it can reach the
        // layout.
        c->SetAnchoredPosition({c->AnchoredPosition().x, std::isnan(clamped) ? 0.0f : clamped});
    }
}

float ScrollRect::VerticalNormalizedPosition() const {
    const float max = MaxOffset();
    // An offset of 75 out of 300 reads as 0.75. The early 1 avoids dividing by zero when
    // everything fits.
    return max > 0.0f ? 1.0f - ScrollOffset() / max : 1.0f;
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetScrollOffset((1.0f - std::clamp(value, 0.0f, 1.0f)) * MaxOffset());
}

void ScrollRect::OnBeginDrag(const PointerEventData&) {
    dragging = true;
    velocity = glm::vec2(0.0f);
    dragAccumulated = 0.0f;
}

void ScrollRect::OnDrag(const PointerEventData& eventData) {
    // The content follows the finger: moving it up scrolls further down the list.
    const float units = eventData.Delta.y / PixelsPerUnit();
    SetScrollOffset(ScrollOffset() + units);
    // Sums every drag step until the next late update, including movement the clamp refused.
    dragAccumulated += units;
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    dragging = false;
}

void ScrollRect::OnScroll(const PointerEventData& eventData) {
    // Wheel away from the user moves towards the top.
    velocity = glm::vec2(0.0f);
    // A notch reports 0.1, so the factor 10 makes it 1: at a sensitivity of 40 one notch moves 40
    // units.
    SetScrollOffset(ScrollOffset() - eventData.ScrollDelta * 10.0f * scrollSensitivity);
}

void ScrollRect::OnLateUpdate() {
    const auto dt = static_cast<float>(Time::DeltaTime());
    if (dragging) {
        if (dt > 0.0f) {
            // Smoothed, so one uneven frame does not decide the glide.
            const float current = dragAccumulated / dt;
            // From rest, a steady drag of 600 units per second gives 300, then 450. A pointer held
            // still halves the speed each frame, so pausing before release leaves little glide.
            velocity.y = 0.5f * velocity.y + 0.5f * current;
        }
        dragAccumulated = 0.0f;
        return;
    }
    if (!inertia || velocity.y == 0.0f || dt <= 0.0f) {
        return;
    }
    const float before = ScrollOffset();
    SetScrollOffset(before + velocity.y * dt);
    // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, half a second
    // leaves about 0.37 of the speed and a full second 0.135.
    velocity.y *= std::pow(decelerationRate, dt);
    const float after = ScrollOffset();
    // Stop at either end, and once the glide has become too slow to see.
    if (after == before || std::abs(velocity.y) < 1.0f) {
        velocity = glm::vec2(0.0f);
    }
}

void ScrollRect::RemapReferences(const CloneMap& map) {
    content = map.Map(content);
}

}  // namespace platform

#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

#include <glm/vec4.hpp>

#include <cstddef>
#include <vector>

namespace platform {

class RectTransform;
class SceneObject;

// Stacks the shown children of its object top down, each as wide as the object's rect less the padding and
// as tall as its own SizeDelta.y, with Spacing between them. With FitHeight (the default) the object's own
// height becomes that of its children, growing down from its top edge, as a scroll list's content needs.
// Children outside the visible area (a scroll list's viewport) get their rect but are not laid out further
// or drawn.
class VerticalLayoutGroup : public Component {
public:
    float Spacing() const { return spacing; }
    void SetSpacing(float value) { spacing = value; }
    // Left, bottom, right, top, in canvas units.
    glm::vec4 Padding() const { return padding; }
    void SetPadding(glm::vec4 value) { padding = value; }
    bool FitHeight() const { return fitHeight; }
    void SetFitHeight(bool value) { fitHeight = value; }

    // The rect of the child at `index` (null without one), remembered between layouts: a long list is walked
    // twice a frame.
    RectTransform* ChildRect(std::size_t index, const SceneObject& child) const;

private:
    mutable std::vector<Handle<RectTransform>> childRects;
    float spacing = 0.0f;
    glm::vec4 padding{0.0f};
    bool fitHeight = true;
};

}  // namespace platform

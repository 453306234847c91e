#pragma once

#include <glm/vec2.hpp>

namespace platform {

class SceneObject;

// What a pointer event carries. Positions are screen pixels, origin bottom-left.
struct PointerEventData {
    // -1 for the mouse (and the first touch it mirrors), else a finger id; -2 for a gaze or scripted pointer.
    int PointerId = -1;
    glm::vec2 Position{0.0f};
    glm::vec2 PressPosition{0.0f};
    // Movement since the previous event step.
    glm::vec2 Delta{0.0f};
    // Wheel movement of this frame (0.1 per notch, positive away from the user).
    float ScrollDelta = 0.0f;
    bool Dragging = false;
    // The object hit under the pointer (null when it is over no UI) and the one pressed.
    SceneObject* PointerEnter = nullptr;
    SceneObject* PointerPress = nullptr;
};

// Interfaces a component implements (alone or beside Behaviour) to hear pointer events on its object. The
// event system sends enter and exit to every object the hovered object lies under, and down, up, click,
// drag and scroll to the nearest object, from the hit one upwards, with a component for that event.
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& eventData) = 0;
};

class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& eventData) = 0;
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

// Down and up on the same object without a drag in between.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

// A press that moved beyond the drag threshold: begin once, then every step the pointer moves, then end on
// release. A drag never clicks.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& eventData) = 0;
    virtual void OnDrag(const PointerEventData& eventData) = 0;
    virtual void OnEndDrag(const PointerEventData& eventData) = 0;
};

// The mouse wheel over the object.
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(const PointerEventData& eventData) = 0;
};

// Keyboard focus: the event system's selected object is told when it loses focus.
class DeselectHandler {
public:
    virtual ~DeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

}  // namespace platform

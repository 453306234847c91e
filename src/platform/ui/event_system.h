#pragma once

#include <glm/vec2.hpp>

#include <string_view>

namespace platform {

class Engine;
class Graphic;
class SceneObject;

// Turns the frame's pointer input into UI events. Update runs once per frame after all input of the frame
// (window, touch and scripted) and before the behaviours' updates:
//   1. the UI layout;
//   2. the pointer: the mouse, which the first touch mirrors, is hit-tested against the raycast targets of
//      the shown screen-overlay canvases from the top (higher sorting order first, then later in the
//      hierarchy first); hidden objects and graphics that are not raycast targets are never hit, and the
//      topmost hit wins even where its button is not interactable (it still covers what lies below);
//   3. enter / exit for the objects the pointer came over or left, down on a press, up on the release, click
//      when the release hits the object the press went down on and the pointer never moved more than
//      DRAG_THRESHOLD pixels from the press; beyond that the press becomes a drag of the nearest drag
//      handler (a scroll list), and no click follows;
//   4. the wheel to the nearest scroll handler under the pointer;
//   5. scripted clicks (ScriptedInput) on objects named by path: down, up and click on that object.
// A press outside the selected object (a focused input field) deselects it. Escape is left to behaviours.
class EventSystem {
public:
    static constexpr float DRAG_THRESHOLD = 10.0f;

    static void Update(Engine& engine);

    // The topmost raycast target under a screen point (pixels, origin bottom-left) as of the last layout;
    // null over no UI.
    static Graphic* Raycast(glm::vec2 screenPoint);
    // True when the mouse pointer is over a raycast target this frame, so world input can ignore it.
    static bool IsPointerOverUi();
    // True from the frame a press began on a raycast target to the frame it ends (a drag that leaves the UI
    // stays the UI's), so a swipe over the world does not start from a button or a list.
    static bool IsPressOnUi();

    // A click as a pointer pressing and releasing `target` without moving: down, up and click go to the
    // nearest handlers from `target` upwards.
    static void Click(SceneObject& target);
    // Pointer enter and exit for a pointer of its own (a gaze ray): to the nearest handlers from `target`
    // upwards.
    static void Enter(SceneObject& target);
    static void Exit(SceneObject& target);
    // The object with keyboard focus, or null.
    static SceneObject* Selected();
    // Deselects the previous object (its DeselectHandlers hear it) unless it is the same one.
    static void SetSelected(SceneObject* object);
    // The object at a path of names, "A/B/C": the first shown object named A among the engine's shown
    // objects, then the first shown descendant of it named B, and so on. Null when any step finds none.
    static SceneObject* FindByPath(Engine& engine, const std::string_view path);

    // Forgets pointer state, focus and pending events (between tests and scene runs).
    static void Reset();
};

}  // namespace platform

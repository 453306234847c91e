#pragma once

#include "platform/core/handle.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

#include <vector>

namespace platform {

class Canvas;
class Engine;
class SceneObject;

// The layout of every shown canvas root of the engine's scenes (the active scene, then the kept one): rects
// from the canvas down, in hierarchy order, skipping hidden objects; optionally the canvases' draw lists.
// The event step runs it before hit testing, and the frame's layout step again with the draw lists, after the
// behaviours and before anything is drawn: a renderer's UI pass only draws what that step produced. Allocates
// nothing once its lists have grown to the UI's size.
class UiLayout {
public:
    struct HitTarget {
        // Reads as none once the graphic is destroyed.
        Handle<Graphic> Target;
        // Screen pixels.
        Rect ScreenRect;
        // Where a scroll list's viewport cuts the target; equal to ScreenRect when nothing does.
        Rect Visible;
    };

    static void Run(Engine& engine, bool buildDrawLists);
    // Makes Run with the draw lists the engine's layout step (Engine::SetLayoutHook).
    static void RunInEveryFrame(Engine& engine);
    // Shown canvases of the last run, bottom first: by sorting order, then scene order.
    static const std::vector<Canvas*>& Canvases();
    // Raycast targets on shown screen-overlay canvases of the last run, bottom first.
    static const std::vector<HitTarget>& HitTargets();
    // Counts runs; RectTransform::LayoutStamp tells which run last laid a rect out.
    static unsigned long Stamp();
    // Forgets the lists (tests).
    static void Reset();
};

}  // namespace platform

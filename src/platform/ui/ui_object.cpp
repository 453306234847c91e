/*
 * Creates objects and canvases that already carry the RectTransform that UI layout reads, and
 * fetches or adds one on existing objects.
 */
#include "platform/ui/ui_object.h"

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

#include <utility>

namespace platform::ui {

SceneObject& CreateUiObject(SceneObject& parent, std::string name) {
    SceneObject& object = parent.OwnerScene().CreateObject(std::move(name), &parent);
    object.AddComponent<RectTransform>();
    return object;
}

Canvas& CreateCanvas(Scene& scene, std::string name, glm::vec2 referenceResolution) {
    // Created without a parent, because the layout looks for canvases only on root objects.
    SceneObject& object = scene.CreateObject(std::move(name));
    object.AddComponent<RectTransform>().Stretch();
    Canvas& canvas = object.AddComponent<Canvas>();
    canvas.SetReferenceResolution(referenceResolution);
    return canvas;
}

// Adds the component at most once: a later call finds it and returns the same one.
RectTransform& RectOf(SceneObject& object) {
    if (RectTransform* rt = object.GetComponent<RectTransform>()) {
        return *rt;
    }
    return object.AddComponent<RectTransform>();
}

}  // namespace platform::ui

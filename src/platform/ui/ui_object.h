#pragma once

#include <glm/vec2.hpp>

#include <string>

namespace platform {

class Canvas;
class RectTransform;
class Scene;
class SceneObject;

namespace ui {

// A new shown object with a RectTransform, last child of `parent`.
SceneObject& CreateUiObject(SceneObject& parent, std::string name);
// A new root object of `scene` with a RectTransform and a screen-overlay Canvas scaled from
// `referenceResolution` ((0, 0): one canvas unit per pixel).
Canvas& CreateCanvas(Scene& scene, std::string name, glm::vec2 referenceResolution = glm::vec2(0.0f));

// The object's RectTransform, added when it has none.
RectTransform& RectOf(SceneObject& object);

}  // namespace ui
}  // namespace platform

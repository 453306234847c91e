#pragma once

namespace platform {
class Scene;
class SceneObject;
}  // namespace platform

namespace planet {

// The root canvas "MessageBox" with its dialog: a shade over the screen, the frame "BorderImage" with the
// "Background", "TitleText", the four buttons in their containers and the message template. The dialog
// registers and hides itself when the canvas is first active.
platform::SceneObject& BuildMessageBoxCanvas(platform::Scene& scene);

}  // namespace planet

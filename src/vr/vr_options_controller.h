#pragma once

#include "navigation/ulvex_engine.h"
#include "platform/core/handle.h"
#include "platform/render/color.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class Canvas;
class Image;
class Sprite;
}  // namespace platform

namespace planet {

// The VR options panel: nine buttons that switch rotation on and off, reset the view and choose the
// rotation speed and the viewing distance. The button of the current choice is highlighted and cannot be
// pressed; the highlights follow the settings every frame.
class VrOptionsController : public UlvexEngine {
public:
    static inline const std::string RotationEnabledButtonName = "RotationEnabledButton";
    static inline const std::string RotationDisabledButtonName = "RotationDisabledButton";
    static inline const std::string ResetRotationButtonName = "ResetRotationButton";
    static inline const std::string RotationSpeedSlowButtonName = "RotationSpeedSlowButton";
    static inline const std::string RotationSpeedNormalButtonName = "RotationSpeedNormalButton";
    static inline const std::string RotationSpeedFastButtonName = "RotationSpeedFastButton";
    static inline const std::string DistanceNearButtonName = "DistanceNearButton";
    static inline const std::string DistanceMiddleButtonName = "DistanceMiddleButton";
    static inline const std::string DistanceFarButtonName = "DistanceFarButton";

    platform::Handle<platform::Canvas> OptionsCanvas;
    platform::Handle<platform::Button> RotationEnabledButton;
    platform::Handle<platform::Button> RotationDisabledButton;
    platform::Handle<platform::Button> ResetRotationButton;
    platform::Handle<platform::Button> RotationSpeedSlowButton;
    platform::Handle<platform::Button> RotationSpeedNormalButton;
    platform::Handle<platform::Button> RotationSpeedFastButton;
    platform::Handle<platform::Button> DistanceNearButton;
    platform::Handle<platform::Button> DistanceMiddleButton;
    platform::Handle<platform::Button> DistanceFarButton;
    std::shared_ptr<platform::Sprite> NormalBackground;
    std::shared_ptr<platform::Sprite> HighlitedBackground;
    platform::Color NormalTextColor = platform::Color::White();
    platform::Color HighlitedTextColor = platform::Color::White();
    // The gaze reticle, shown while the panel is enabled.
    platform::Handle<platform::Image> Pointer;

    void OnStart() override;
    void OnUpdate() override;
    // Puts the reticle where the gaze crosses the panel.
    void OnLateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

    // The first of `buttons` named `buttonName`, highlighted as `buttonState` says, with `buttonAction` as
    // its only click handler. Null `buttons`: std::invalid_argument naming "buttons".
    platform::Button* PrepareButton(const std::vector<platform::Button*>* buttons,
                                    const std::string& buttonName, bool buttonState,
                                    std::function<void()> buttonAction);
    // Highlighted: not interactable, highlight colour and background. Null `button`: std::invalid_argument
    // naming "button".
    void SetButtonState(platform::Button* button, bool buttonHighlighted);
    void UpdatePlanetRotationButtons();
    void UpdateRotationSpeedButtons();
    void UpdateOrbitalDistanceButtons();

private:
    void ShowPointer(bool shown);
};

}  // namespace planet

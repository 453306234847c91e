#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/render/text_anchor.h"

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace platform {
class Button;
class Canvas;
class SceneObject;
class Text;
}  // namespace platform

namespace planet {

// The application's single modal dialog: a title, one message in a content area and up to four buttons, on
// the root canvas "MessageBox" of a scene. The dialog never queues: a request made while it is visible (or
// before one is registered, or for a suppressed message) is dropped and its actions never run. A press hides
// the dialog first and then runs the button's action, so an action may open the next dialog.
class MessageBox : public platform::Behaviour {
public:
    using Action = std::function<void()>;

    static constexpr float FOREVER = std::numeric_limits<float>::max();
    static constexpr float DIALOG_WIDTH = 900.0f;
    static constexpr float LARGE_DIALOG_HEIGHT = 500.0f;
    static constexpr float DIALOG_HEIGHT = 300.0f;

    // The template of the message content; its first text receives the message.
    platform::Handle<platform::SceneObject> MessageBoxTextTemplate;

    // An empty button text means no button.
    static void ShowMessage(const std::string& title, const std::string& message,
                            const std::string& defaultButtonText = "Ok", Action defaultButtonAction = {},
                            const std::string& secondButtonText = {}, Action secondButtonAction = {},
                            const std::string& thirdButtonText = {}, Action thirdButtonAction = {},
                            const std::string& lastButtonText = {}, Action lastButtonAction = {},
                            bool largeDialog = false,
                            platform::TextAnchor textAnchor = platform::TextAnchor::MiddleCenter);
    // Title and buttons; the content area stays as it is.
    static void Show(const std::string& title, const std::string& defaultButtonText = "Ok",
                     Action defaultButtonAction = {}, const std::string& secondButtonText = {},
                     Action secondButtonAction = {}, const std::string& thirdButtonText = {},
                     Action thirdButtonAction = {}, const std::string& lastButtonText = {},
                     Action lastButtonAction = {}, bool largeDialog = false);
    // A dialog without buttons while `makeRoutine(parameter)` runs on it; the routine ends when the dialog is
    // hidden and is expected to call Hide() itself when done.
    template <class T>
    static void ShowProgress(const std::string& title, const std::string& message,
                             std::function<platform::Routine(T)> makeRoutine, T parameter);
    // Suppresses the message last shown (title and text) for this many seconds of engine time, or for the
    // rest of the process with FOREVER.
    static void Ignore(float secondsToIgnore = FOREVER);
    static void Hide();
    static void ShowButton(platform::Button* button, bool visible);

    // One ShowMessage call as it was made, buttons in the order default, second, third, last.
    struct Request {
        std::string title;
        std::string message;
        std::array<std::string, 4> buttonTexts;
        std::array<Action, 4> buttonActions;
        bool largeDialog = false;
        platform::TextAnchor textAnchor = platform::TextAnchor::MiddleCenter;
    };
    using RequestObserver = std::function<void(const Request&)>;

    // Tests only: sees every ShowMessage request before the dialog handles it, shown or dropped. An empty
    // observer removes it; returns the one it replaces.
    static RequestObserver SetRequestObserver(RequestObserver observer);

    // The registered dialog, or null.
    static MessageBox* Instance() { return instance.Get(); }
    static bool IsVisible();

    void OnCreate() override;
    void OnDefaultButton();
    void OnSecondButton();
    void OnThirdButton();
    void OnLastButton();
    void ExecuteAction(const Action& action);

    const std::string& Message() const { return message; }
    platform::SceneObject* ContentObject() const { return contentObject.Get(); }

private:
    // Registration dropped, visible, or suppressed: the request goes no further.
    static MessageBox* Ready();
    static bool Suppressed(const std::string& key);
    void Press(const Action& action);
    void StartProgress(platform::Routine routine);

    static inline platform::Handle<MessageBox> instance;
    static inline RequestObserver requestObserver;
    static std::map<std::string, float>& IgnoredMessages();

    platform::Handle<platform::Canvas> ParentCanvas;
    platform::Handle<platform::SceneObject> contentObject;
    platform::Handle<platform::Text> TitleText;
    std::string message;
    platform::Handle<platform::Text> DefaultButtonText, SecondButtonText, ThirdButtonText, LastButtonText;
    platform::Handle<platform::Button> DefaultButton, SecondButton, ThirdButton, LastButton;
    Action DefaultButtonAction, SecondButtonAction, ThirdButtonAction, LastButtonAction;
    std::recursive_mutex lock;
};

template <class T>
void MessageBox::ShowProgress(const std::string& title, const std::string& message,
                              std::function<platform::Routine(T)> makeRoutine, T parameter) {
    if (Ready() == nullptr) {
        return;
    }
    ShowMessage(title, message, {}, {}, {}, {}, {}, {}, {}, {});
    MessageBox* box = Instance();
    // Suppressed: the dialog did not open, and the routine does not run.
    if (box == nullptr || !IsVisible()) {
        return;
    }
    if (makeRoutine) {
        box->StartProgress(makeRoutine(std::move(parameter)));
    }
}

}  // namespace planet

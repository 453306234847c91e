#pragma once

#include "platform/render/text_anchor.h"

#include <array>
#include <functional>
#include <string>

namespace planet {

// The application's single modal dialog. Until the dialog widgets exist, requests are logged and dropped,
// which is what the dialog does with any request it cannot show.
class MessageBox {
public:
    using Action = std::function<void()>;

    // An empty button text means no button.
    static void ShowMessage(const std::string& title, const std::string& message,
                            const std::string& defaultButtonText = "Ok", Action defaultButtonAction = {},
                            const std::string& secondButtonText = {}, Action secondButtonAction = {},
                            const std::string& thirdButtonText = {}, Action thirdButtonAction = {},
                            const std::string& lastButtonText = {}, Action lastButtonAction = {},
                            bool largeDialog = false,
                            platform::TextAnchor textAnchor = platform::TextAnchor::MiddleCenter);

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

private:
    static inline RequestObserver requestObserver;
};

}  // namespace planet

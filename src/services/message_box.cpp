#include "services/message_box.h"

#include "platform/core/log.h"

#include <utility>

namespace planet {

void MessageBox::ShowMessage(const std::string& title, const std::string& message,
                             const std::string& defaultButtonText, Action defaultButtonAction,
                             const std::string& secondButtonText, Action secondButtonAction,
                             const std::string& thirdButtonText, Action thirdButtonAction,
                             const std::string& lastButtonText, Action lastButtonAction, bool largeDialog,
                             platform::TextAnchor textAnchor) {
    if (requestObserver) {
        requestObserver(Request{title,
                                message,
                                {defaultButtonText, secondButtonText, thirdButtonText, lastButtonText},
                                {std::move(defaultButtonAction), std::move(secondButtonAction),
                                 std::move(thirdButtonAction), std::move(lastButtonAction)},
                                largeDialog,
                                textAnchor});
    }
    // No dialog is registered yet: the request is dropped and its actions never run.
    platform::Log::Info("MessageBox: " + title + ": " + message);
}

MessageBox::RequestObserver MessageBox::SetRequestObserver(RequestObserver observer) {
    return std::exchange(requestObserver, std::move(observer));
}

}  // namespace planet

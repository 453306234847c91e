#include "app/message_box.h"

#include "platform/core/log.h"

namespace planet {

void MessageBox::ShowMessage(const std::string& title, const std::string& message,
                             const std::string& /*defaultButtonText*/, Action /*defaultButtonAction*/,
                             const std::string& /*secondButtonText*/, Action /*secondButtonAction*/,
                             const std::string& /*thirdButtonText*/, Action /*thirdButtonAction*/,
                             const std::string& /*lastButtonText*/, Action /*lastButtonAction*/,
                             bool /*largeDialog*/, platform::TextAnchor /*textAnchor*/) {
    // No dialog is registered yet: the request is dropped and its actions never run.
    platform::Log::Info("MessageBox: " + title + ": " + message);
}

}  // namespace planet

#pragma once

#include "platform/render/text_anchor.h"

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
};

}  // namespace planet

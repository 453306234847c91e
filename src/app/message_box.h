#pragma once

#include <functional>
#include <string>

namespace planet {

// Where the message text sits in the dialog.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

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
                            bool largeDialog = false, TextAnchor textAnchor = TextAnchor::MiddleCenter);
};

}  // namespace planet

#pragma once

#include "platform/core/component.h"
#include "platform/render/color.h"

#include <cstdint>
#include <string>

namespace platform {

// A UI text: UTF-8 string, colour and size. Setting the same text again changes nothing.
class Text : public Component {
public:
    static constexpr int DEFAULT_FONT_SIZE = 14;

    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    const platform::Color& Color() const { return color_; }
    void SetColor(const platform::Color& color);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size);

    // Grows on every change.
    uint64_t Version() const { return version_; }

private:
    std::string text_;
    platform::Color color_ = platform::Color::Black();
    int fontSize_ = DEFAULT_FONT_SIZE;
    uint64_t version_ = 1;
};

}  // namespace platform

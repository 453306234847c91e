#include "platform/ui/text.h"

#include <utility>

namespace platform {

void Text::SetText(std::string text) {
    if (text != text_) {
        text_ = std::move(text);
        ++version_;
    }
}

void Text::SetColor(const platform::Color& color) {
    if (!(color == color_)) {
        color_ = color;
        ++version_;
    }
}

void Text::SetFontSize(int size) {
    if (size != fontSize_) {
        fontSize_ = size;
        ++version_;
    }
}

}  // namespace platform

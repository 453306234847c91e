#include "platform/render/text_mesh.h"

#include <algorithm>

namespace platform {

TextMesh::TextMesh() = default;

void TextMesh::SetText(std::string_view text) {
    if (text != text_) {
        text_.assign(text);
        ++version_;
    }
}

void TextMesh::SetFontSize(int size) {
    size = std::max(size, 0);
    if (size != fontSize_) {
        fontSize_ = size;
        ++version_;
    }
}

void TextMesh::SetCharacterSize(float size) {
    if (size != characterSize_) {
        characterSize_ = size;
        ++version_;
    }
}

void TextMesh::SetLineSpacing(float spacing) {
    if (spacing != lineSpacing_) {
        lineSpacing_ = spacing;
        ++version_;
    }
}

void TextMesh::SetAnchor(TextAnchor anchor) {
    if (anchor != anchor_) {
        anchor_ = anchor;
        ++version_;
    }
}

void TextMesh::SetAlignment(TextAlignment alignment) {
    if (alignment != alignment_) {
        alignment_ = alignment;
        ++version_;
    }
}

void TextMesh::SetColor(const platform::Color& color) {
    if (color != color_) {
        color_ = color;
        ++version_;
    }
}

}  // namespace platform

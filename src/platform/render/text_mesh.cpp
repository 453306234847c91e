/*
 * Stores the text settings and raises the version only when a setter really changes a value, so a
 * reader can compare versions to tell whether its laid-out text is out of date.
 */
#include "platform/render/text_mesh.h"

#include <algorithm>

namespace platform {

TextMesh::TextMesh() = default;

void TextMesh::SetText(std::string_view newText) {
    if (newText != text) {
        text.assign(newText);
        ++version;
    }
}

void TextMesh::SetFontSize(int size) {
    // Clamping comes before the comparison: a negative size becomes 0, the default-size marker,
    // and does not raise the version if 0 was already stored.
    size = std::max(size, 0);
    if (size != fontSize) {
        fontSize = size;
        ++version;
    }
}

void TextMesh::SetCharacterSize(float size) {
    if (size != characterSize) {
        characterSize = size;
        ++version;
    }
}

void TextMesh::SetLineSpacing(float spacing) {
    if (spacing != lineSpacing) {
        lineSpacing = spacing;
        ++version;
    }
}

void TextMesh::SetAnchor(TextAnchor newAnchor) {
    if (newAnchor != anchor) {
        anchor = newAnchor;
        ++version;
    }
}

void TextMesh::SetAlignment(TextAlignment newAlignment) {
    if (newAlignment != alignment) {
        alignment = newAlignment;
        ++version;
    }
}

void TextMesh::SetColor(const platform::Color& newColor) {
    if (newColor != color) {
        color = newColor;
        ++version;
    }
}

}  // namespace platform

#pragma once

#include "platform/core/component.h"
#include "platform/render/color.h"
#include "platform/render/registered.h"
#include "platform/render/text_anchor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How lines line up with each other inside the block.
enum class TextAlignment { Left, Center, Right };

// Text laid out in its object's xy plane (x right, y up), read by a viewer looking along the object's +z.
// A line is CharacterSize × FontSize / 10 world units high before the object's scale.
class TextMesh : public Component, public Registered<TextMesh> {
public:
    static constexpr int DEFAULT_FONT_SIZE = 13;

    TextMesh();
    TextMesh(const TextMesh&) = default;

    using Registered<TextMesh>::All;

    // UTF-8; '\n' breaks lines.
    const std::string& Text() const { return text; }
    void SetText(std::string_view text);
    // Glyph size in font pixels; 0 stands for DEFAULT_FONT_SIZE.
    int FontSize() const { return fontSize; }
    int EffectiveFontSize() const { return fontSize > 0 ? fontSize : DEFAULT_FONT_SIZE; }
    void SetFontSize(int size);
    // Scales the whole text.
    float CharacterSize() const { return characterSize; }
    void SetCharacterSize(float size);
    // Line advance as a multiple of the line height.
    float LineSpacing() const { return lineSpacing; }
    void SetLineSpacing(float spacing);
    // World height of one line before the object's scale.
    float LineHeight() const { return characterSize * static_cast<float>(EffectiveFontSize()) / 10.0f; }
    TextAnchor Anchor() const { return anchor; }
    void SetAnchor(TextAnchor anchor);
    TextAlignment Alignment() const { return alignment; }
    void SetAlignment(TextAlignment alignment);
    const platform::Color& Color() const { return color; }
    void SetColor(const platform::Color& color);

    uint64_t Version() const { return version; }

private:
    std::string text;
    int fontSize = 0;
    float characterSize = 1.0f;
    float lineSpacing = 1.0f;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    platform::Color color = platform::Color::White();
    uint64_t version = 1;
};

}  // namespace platform

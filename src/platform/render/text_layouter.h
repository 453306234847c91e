#pragma once

#include "platform/render/text_mesh.h"

#include <glm/vec2.hpp>

#include <string_view>
#include <vector>

namespace platform {

// One glyph's rectangle and its place in the texture its font draws from.
struct GlyphQuad {
    glm::vec2 Min;
    glm::vec2 Max;
    glm::vec2 UvMin;
    glm::vec2 UvMax;
};

struct TextLayoutSettings {
    // Height of one line in output units; the font's line height maps onto it.
    float LineHeight = 1.0f;
    // Line advance as a multiple of LineHeight.
    float LineSpacing = 1.0f;
    TextAnchor Anchor = TextAnchor::UpperLeft;
    TextAlignment Alignment = TextAlignment::Left;
};

// What the render list asks of a font: text turned into glyph quads. The render list builds 3D text's
// geometry through it and so needs neither font code nor a graphics API; the glyph atlas is the one font
// that answers.
class TextLayouter {
public:
    virtual ~TextLayouter() = default;
    // Lays out UTF-8 text with '\n' line breaks in a plane (x right, y up) and appends one quad per visible
    // glyph to `out`. The anchor point of the block sits at the origin. Returns the block's width and height.
    virtual glm::vec2 Layout(std::string_view text, const TextLayoutSettings& settings,
                             std::vector<GlyphQuad>& out) = 0;
};

}  // namespace platform

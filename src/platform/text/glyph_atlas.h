#pragma once

#include "platform/render/text_layouter.h"
#include "platform/text/atlas_glyph.h"
#include "platform/text/font_face.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform {

class Texture2D;

// Glyphs of one font rasterised at a fixed pixel size into one Alpha8 texture, added on first
// use (the texture's version moves on with every addition). Metrics are in atlas pixels, y up. CPU only: the
// GL renderer uploads the texture like any other, and the render list lays 3D text out through it. Main
// thread only.
class GlyphAtlas : public TextLayouter {
public:
    static constexpr int ATLAS_SIZE = 1024;
    static constexpr int PADDING = 1;
    // The font every text of the application uses.
    static constexpr const char* DEFAULT_FONT = FontFace::DEFAULT_FONT;

    using Glyph = AtlasGlyph;

    // Null with the reason in `error` when the font file cannot be loaded.
    static std::unique_ptr<GlyphAtlas> Load(const std::string& fontPath, int pixelSize, std::string& error);
    ~GlyphAtlas() override;
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph of a code point; the font's missing-glyph box for code points it lacks or once the atlas is
    // full. Never null.
    const Glyph& Get(char32_t codepoint);
    // Horizontal adjustment between two glyphs, in pixels.
    float Kerning(char32_t left, char32_t right);
    // LayoutText in this atlas's glyphs.
    glm::vec2 Layout(std::string_view text, const TextLayoutSettings& settings,
                     std::vector<GlyphQuad>& out) override;

    int PixelSize() const { return pixelSize; }
    // Baseline-to-baseline distance, top above and bottom below the baseline (both positive).
    float LineHeight() const { return lineHeight; }
    float Ascender() const { return ascender; }
    float Descender() const { return descender; }
    const std::shared_ptr<Texture2D>& Texture() const { return texture; }

private:
    GlyphAtlas() = default;

    std::unique_ptr<FontFace> face;
    int pixelSize = 0;
    float lineHeight = 0.0f;
    float ascender = 0.0f;
    float descender = 0.0f;
    std::shared_ptr<Texture2D> texture;
    std::unordered_map<char32_t, Glyph> glyphs;
    bool full = false;
    // Shelf packing: the current row's left edge, bottom and height.
    ShelfPacker shelves;
};

}  // namespace platform

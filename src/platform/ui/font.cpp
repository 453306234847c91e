#include "platform/ui/font.h"

#include "platform/core/log.h"
#include "platform/render/texture2d.h"
#include "platform/ui/font_face.h"
#include "platform/ui/ui_draw_list.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

namespace {

constexpr int PADDING = 1;
// The font's missing-glyph box.
constexpr char32_t MISSING = 0;

uint64_t KeyOf(char32_t codepoint, int pixelSize) {
    return (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
}

}  // namespace

Font& Font::Default() {
    static std::unique_ptr<Font> font = [] {
        try {
            return std::make_unique<Font>(DEFAULT_FONT);
        } catch (const std::exception& e) {
            Log::Error(std::string(e.what()) + ": UI texts are not drawn");
            return std::unique_ptr<Font>(new Font());
        }
    }();
    return *font;
}

Font::Font() {
    texture = std::make_shared<Texture2D>(UI_ATLAS_SIZE, UI_ATLAS_SIZE, TextureFormat::Alpha8, false, true);
    texture->Name = "UI Glyph Atlas";
    texture->SetWrapMode(TextureWrapMode::Clamp);
    ClearAtlas();
}

Font::Font(const std::string& path) : Font() {
    face = std::make_unique<FontFace>(path);
}

Font::~Font() = default;

bool Font::IsLoaded() const {
    return face != nullptr;
}

void Font::ClearAtlas() {
    if (!glyphs.empty()) {
        ++generation;
        texture->Reinitialize(UI_ATLAS_SIZE, UI_ATLAS_SIZE, TextureFormat::Alpha8, false);
    }
    glyphs.clear();
    for (int y = 0; y < UI_WHITE_TEXELS; ++y) {
        for (int x = 0; x < UI_WHITE_TEXELS; ++x) {
            texture->SetPixel(x, y, Color::White());
        }
    }
    texture->Apply(false);
    shelfX = UI_WHITE_TEXELS + PADDING;
    shelfY = 0;
    shelfHeight = UI_WHITE_TEXELS;
}

bool Font::Place(int width, int height, int& x, int& y) {
    if (shelfX + width + PADDING > UI_ATLAS_SIZE) {
        shelfY += shelfHeight + PADDING;
        shelfX = 0;
        shelfHeight = 0;
    }
    if (shelfY + height + PADDING > UI_ATLAS_SIZE) {
        return false;
    }
    x = shelfX;
    y = shelfY;
    shelfX += width + PADDING;
    shelfHeight = std::max(shelfHeight, height);
    return true;
}

void Font::UseSize(int pixelSize) {
    if (pixelSize != currentSize) {
        face->SetPixelSize(pixelSize);
        currentSize = pixelSize;
    }
}

Font::Metrics Font::GetMetrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    if (const auto it = metrics.find(pixelSize); it != metrics.end()) {
        return it->second;
    }
    Metrics m;
    if (face) {
        UseSize(pixelSize);
        const FontFace::SizeMetrics s = face->Metrics();
        m.LineHeight = s.LineHeight;
        m.Ascender = s.Ascender;
        m.Descender = s.Descender;
    } else {
        m.LineHeight = static_cast<float>(pixelSize);
    }
    return metrics.emplace(pixelSize, m).first->second;
}

const Font::Glyph& Font::Get(char32_t codepoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    const uint64_t key = KeyOf(codepoint, pixelSize);
    if (const auto it = glyphs.find(key); it != glyphs.end()) {
        return it->second;
    }
    if (!face) {
        return glyphs[key];
    }
    const uint32_t index = face->GlyphIndex(codepoint);
    if (index == 0 && codepoint != MISSING) {
        // Shared with every other missing code point of this size, without a copy of the bitmap.
        const Glyph missing = Get(MISSING, pixelSize);
        return glyphs.emplace(key, missing).first->second;
    }
    UseSize(pixelSize);
    Glyph glyph;
    FontFace::Bitmap bitmap;
    if (face->Render(index, bitmap)) {
        glyph.Advance = bitmap.Advance;
        glyph.Left = bitmap.Left;
        glyph.Width = bitmap.Width;
        glyph.Height = bitmap.Height;
        glyph.Bottom = bitmap.Top - glyph.Height;
        if (glyph.Width > 0 && glyph.Height > 0) {
            int x = 0;
            int y = 0;
            if (!Place(glyph.Width, glyph.Height, x, y)) {
                // A full atlas starts over; texts laid out before see the new generation and ask again.
                ClearAtlas();
                if (!Place(glyph.Width, glyph.Height, x, y)) {
                    return glyphs[key];
                }
            }
            // Bitmap rows run top down, the texture's bottom up.
            for (int r = 0; r < glyph.Height; ++r) {
                const unsigned char* row = bitmap.Rows + static_cast<ptrdiff_t>(r) * bitmap.Pitch;
                for (int c = 0; c < glyph.Width; ++c) {
                    texture->SetPixel(x + c, y + glyph.Height - 1 - r,
                                      Color(1.0f, 1.0f, 1.0f, static_cast<float>(row[c]) / 255.0f));
                }
            }
            texture->Apply(false);
            const auto size = static_cast<float>(UI_ATLAS_SIZE);
            glyph.U0 = static_cast<float>(x) / size;
            glyph.V0 = static_cast<float>(y) / size;
            glyph.U1 = static_cast<float>(x + glyph.Width) / size;
            glyph.V1 = static_cast<float>(y + glyph.Height) / size;
        }
    }
    return glyphs.emplace(key, glyph).first->second;
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) {
    if (!face) {
        return 0.0f;
    }
    UseSize(std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE));
    return face->Kerning(face->GlyphIndex(left), face->GlyphIndex(right));
}

}  // namespace platform

#include "platform/gl/glyph_atlas.h"

#include "platform/render/texture2d.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace platform {

struct GlyphAtlas::Face {
    FT_Library library = nullptr;
    FT_Face ftFace = nullptr;

    ~Face() {
        if (ftFace != nullptr) {
            FT_Done_Face(ftFace);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

namespace {

// The key of the font's missing-glyph box; code point 0 is never drawn.
constexpr char32_t MISSING = 0;

float FromFixed(FT_Pos value) {
    return static_cast<float>(value) / 64.0f;
}

}  // namespace

std::unique_ptr<GlyphAtlas> GlyphAtlas::Load(const std::string& fontPath, int pixelSize, std::string& error) {
    std::unique_ptr<GlyphAtlas> atlas(new GlyphAtlas());
    atlas->face = std::make_unique<Face>();
    Face& f = *atlas->face;
    if (FT_Init_FreeType(&f.library) != 0) {
        error = "FreeType does not initialise";
        return nullptr;
    }
    if (FT_New_Face(f.library, fontPath.c_str(), 0, &f.ftFace) != 0) {
        error = "cannot load the font " + fontPath;
        return nullptr;
    }
    if (pixelSize < 4 || pixelSize > 256 ||
        FT_Set_Pixel_Sizes(f.ftFace, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        error = "the font " + fontPath + " has no size " + std::to_string(pixelSize);
        return nullptr;
    }
    atlas->pixelSize = pixelSize;
    const FT_Size_Metrics& m = f.ftFace->size->metrics;
    atlas->lineHeight = FromFixed(m.height);
    atlas->ascender = FromFixed(m.ascender);
    atlas->descender = -FromFixed(m.descender);
    atlas->texture = std::make_shared<Texture2D>(ATLAS_SIZE, ATLAS_SIZE, TextureFormat::Alpha8, false, true);
    atlas->texture->Name = "Glyph Atlas";
    atlas->texture->SetWrapMode(TextureWrapMode::Clamp);
    atlas->shelfX = PADDING;
    atlas->shelfY = PADDING;
    return atlas;
}

GlyphAtlas::~GlyphAtlas() = default;

bool GlyphAtlas::Place(int width, int height, int& x, int& y) {
    if (width + 2 * PADDING > ATLAS_SIZE || height + 2 * PADDING > ATLAS_SIZE) {
        return false;
    }
    if (shelfX + width + PADDING > ATLAS_SIZE) {
        shelfY += shelfHeight + PADDING;
        shelfX = PADDING;
        shelfHeight = 0;
    }
    if (shelfY + height + PADDING > ATLAS_SIZE) {
        return false;
    }
    x = shelfX;
    y = shelfY;
    shelfX += width + PADDING;
    shelfHeight = std::max(shelfHeight, height);
    return true;
}

const GlyphAtlas::Glyph& GlyphAtlas::Get(char32_t codepoint) {
    if (const auto it = glyphs.find(codepoint); it != glyphs.end()) {
        return it->second;
    }
    FT_Face ftFace = face->ftFace;
    const FT_UInt index = FT_Get_Char_Index(ftFace, codepoint);
    if (full || (index == 0 && codepoint != MISSING)) {
        // The missing-glyph box itself falls back to a blank glyph.
        return codepoint == MISSING ? glyphs[MISSING] : Get(MISSING);
    }
    if (FT_Load_Glyph(ftFace, index, FT_LOAD_RENDER) != 0) {
        return codepoint == MISSING ? glyphs[MISSING] : Get(MISSING);
    }
    const FT_GlyphSlot slot = ftFace->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    Glyph glyph;
    glyph.Advance = FromFixed(slot->advance.x);
    glyph.Left = slot->bitmap_left;
    glyph.Width = static_cast<int>(bitmap.width);
    glyph.Height = static_cast<int>(bitmap.rows);
    glyph.Bottom = slot->bitmap_top - glyph.Height;
    if (glyph.Width > 0 && glyph.Height > 0) {
        int x = 0;
        int y = 0;
        if (!Place(glyph.Width, glyph.Height, x, y)) {
            full = true;
            return codepoint == MISSING ? glyphs[MISSING] : Get(MISSING);
        }
        // FreeType rows run top down, the texture's bottom up.
        for (int r = 0; r < glyph.Height; ++r) {
            const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
            for (int c = 0; c < glyph.Width; ++c) {
                texture->SetPixel(x + c, y + glyph.Height - 1 - r,
                                  Color(1.0f, 1.0f, 1.0f, static_cast<float>(row[c]) / 255.0f));
            }
        }
        texture->Apply(false);
        const auto size = static_cast<float>(ATLAS_SIZE);
        glyph.U0 = static_cast<float>(x) / size;
        glyph.V0 = static_cast<float>(y) / size;
        glyph.U1 = static_cast<float>(x + glyph.Width) / size;
        glyph.V1 = static_cast<float>(y + glyph.Height) / size;
    }
    return glyphs.emplace(codepoint, glyph).first->second;
}

float GlyphAtlas::Kerning(char32_t left, char32_t right) {
    FT_Face ftFace = face->ftFace;
    if (!FT_HAS_KERNING(ftFace)) {
        return 0.0f;
    }
    FT_Vector delta{};
    if (FT_Get_Kerning(ftFace, FT_Get_Char_Index(ftFace, left), FT_Get_Char_Index(ftFace, right),
                       FT_KERNING_DEFAULT, &delta) != 0) {
        return 0.0f;
    }
    return FromFixed(delta.x);
}

}  // namespace platform

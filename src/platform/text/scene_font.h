#pragma once

#include <memory>
#include <string>

namespace platform {

class GlyphAtlas;
class Material;
class TextLayouter;

// The font 3D text is drawn with: a glyph atlas of PIXEL_SIZE pixels per line and the material that draws
// its glyphs (the "text" shader, transparent, the atlas as its texture). Backend-free: a renderer lays the
// text out through Layouter() and draws it with TextMaterial(). Main thread only.
class SceneFont {
public:
    static constexpr int PIXEL_SIZE = 48;

    SceneFont();
    ~SceneFont();
    SceneFont(const SceneFont&) = delete;
    SceneFont& operator=(const SceneFont&) = delete;

    // The font file (empty: GlyphAtlas::DEFAULT_FONT); false with the reason in `error` when it cannot be
    // loaded, and 3D text is then not drawn.
    bool Load(const std::string& fontPath, std::string& error);

    // Null without a font.
    GlyphAtlas* Atlas() const { return atlas.get(); }
    TextLayouter* Layouter() const;
    Material* TextMaterial() const { return material.get(); }

private:
    std::unique_ptr<GlyphAtlas> atlas;
    std::shared_ptr<Material> material;
};

}  // namespace platform

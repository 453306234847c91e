#pragma once

#include "platform/gl/gl_stream_buffer.h"

#include <memory>

namespace platform {

class GlyphAtlas;
class Material;
class RenderList;

// The 3D text of one camera's render list on the GPU: the glyph quads, the font they are cut from and the
// material every text is drawn with. Without a font no text is drawn.
class GlTextBatch {
public:
    GlTextBatch();
    ~GlTextBatch();

    void SetFont(std::unique_ptr<GlyphAtlas> atlas);
    // Null when no font could be loaded.
    GlyphAtlas* Font() const { return font.get(); }
    Material* TextMaterial() const { return material.get(); }
    void Upload(const RenderList& list);
    unsigned VertexArray() const { return stream.VertexArray(); }

private:
    std::unique_ptr<GlyphAtlas> font;
    std::shared_ptr<Material> material;
    GlStreamBuffer stream;
};

}  // namespace platform

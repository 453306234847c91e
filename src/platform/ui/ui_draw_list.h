#pragma once

#include "platform/render/color.h"
#include "platform/ui/rect.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace platform {

class Texture2D;

// The UI's glyph atlas is a square of this many pixels; its lower-left texels are white, so untextured
// quads share the glyphs' batch.
constexpr int UI_ATLAS_SIZE = 1024;
constexpr int UI_WHITE_TEXELS = 4;
constexpr glm::vec2 UI_WHITE_UV{0.5f * UI_WHITE_TEXELS / UI_ATLAS_SIZE,
                                0.5f * UI_WHITE_TEXELS / UI_ATLAS_SIZE};

struct UiVertex {
    glm::vec2 Position;
    glm::vec2 Uv;
    Color32 Tint;
    friend bool operator==(const UiVertex&, const UiVertex&) = default;
};

// A run of triangles with one texture. A null texture is the font atlas (alpha in red), which also holds a
// white texel for untextured quads; any other texture is sampled as RGBA.
struct UiBatch {
    const Texture2D* TextureRef = nullptr;
    uint32_t FirstIndex = 0;
    uint32_t IndexCount = 0;
    friend bool operator==(const UiBatch&, const UiBatch&) = default;
};

// The triangles of one canvas, in drawing order, grouped into batches by texture. Built every frame into a
// scratch list (no allocation once the capacities are reached) and kept only if it differs from the last
// build, so Version moves exactly when a backend has to upload again.
class UiDrawList {
public:
    const std::vector<UiVertex>& Vertices() const { return vertices; }
    const std::vector<uint32_t>& Indices() const { return indices; }
    const std::vector<UiBatch>& Batches() const { return batches; }
    // Starts at 1; grows when a build ends with different content.
    uint64_t Version() const { return version; }

    void Begin();
    // A quad given by its corners (lower-left, lower-right, upper-right, upper-left) and their uvs.
    void AddQuad(const glm::vec2 (&corners)[4], const glm::vec2 (&uvs)[4], Color32 tint,
                 const Texture2D* texture);
    // An axis-aligned quad, cut to `clip` (its uvs follow); nothing when it lies outside.
    void AddRect(const Rect& rect, glm::vec2 uvMin, glm::vec2 uvMax, Color32 tint, const Texture2D* texture,
                 const Rect* clip);
    void End();

private:
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiBatch> batches;
    std::vector<UiVertex> nextVertices;
    std::vector<uint32_t> nextIndices;
    std::vector<UiBatch> nextBatches;
    uint64_t version = 1;
};

}  // namespace platform

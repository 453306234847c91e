/*
 * Collects quads as indexed triangles in scratch buffers and publishes them only if they differ
 * from the last published build. A build is Begin, then AddRect or AddQuad calls, then End; until
 * End, the accessors keep returning the previous content.
 */
#include "platform/ui/ui_draw_list.h"

#include <glm/common.hpp>

#include <algorithm>

namespace platform {

void UiDrawList::Begin() {
    nextVertices.clear();
    nextIndices.clear();
    nextBatches.clear();
}

void UiDrawList::AddQuad(const glm::vec2 (&corners)[4], const glm::vec2 (&uvs)[4], Color32 tint,
                         const Texture2D* texture) {
    // Returns before touching the batches, so an invisible quad does not split a run.
    if (tint.a == 0) {
        return;
    }
    const auto base = static_cast<uint32_t>(nextVertices.size());
    for (int i = 0; i < 4; ++i) {
        nextVertices.push_back({corners[i], uvs[i], tint});
    }
    // Two triangles share the diagonal from corner 0 to corner 2.
    for (const uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        nextIndices.push_back(base + i);
    }
    // Only the last batch can grow, which keeps the drawing order: textures A, B, A make three
    // batches.
    if (nextBatches.empty() || nextBatches.back().TextureRef != texture) {
        nextBatches.push_back({texture, static_cast<uint32_t>(nextIndices.size() - 6), 0});
    }
    nextBatches.back().IndexCount += 6;
}

void UiDrawList::AddRect(const Rect& rect, glm::vec2 uvMin, glm::vec2 uvMax, Color32 tint,
                         const Texture2D* texture, const Rect* clip) {
    glm::vec2 lo = rect.Min();
    glm::vec2 hi = rect.Max();
    // Also keeps the division by span below from dividing by zero.
    if (hi.x <= lo.x || hi.y <= lo.y) {
        return;
    }
    glm::vec2 uvLo = uvMin;
    glm::vec2 uvHi = uvMax;
    if (clip != nullptr) {
        const glm::vec2 cl = glm::max(lo, clip->Min());
        const glm::vec2 ch = glm::min(hi, clip->Max());
        if (ch.x <= cl.x || ch.y <= cl.y) {
            return;
        }
        const glm::vec2 span = hi - lo;
        const glm::vec2 uvSpan = uvMax - uvMin;
        // The uvs shrink in proportion: x from 0 to 10 with u from 0 to 1, clipped at 4, starts at
        // u = 0.4.
        uvLo = uvMin + uvSpan * (cl - lo) / span;
        uvHi = uvMin + uvSpan * (ch - lo) / span;
        lo = cl;
        hi = ch;
    }
    const glm::vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    const glm::vec2 uvs[4] = {uvLo, {uvHi.x, uvLo.y}, uvHi, {uvLo.x, uvHi.y}};
    AddQuad(corners, uvs, tint, texture);
}

void UiDrawList::End() {
    // After a swap the scratch buffers hold the old content, so each build has to start with
    // Begin.
    if (nextVertices == vertices && nextIndices == indices && nextBatches == batches) {
        return;
    }
    // Swapping keeps both buffers' capacity for the next builds.
    vertices.swap(nextVertices);
    indices.swap(nextIndices);
    batches.swap(nextBatches);
    ++version;
}

}  // namespace platform

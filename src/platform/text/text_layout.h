#pragma once

#include "platform/render/text_layouter.h"

#include <glm/vec2.hpp>

#include <string_view>
#include <vector>

namespace platform {

class GlyphAtlas;

// TextLayouter::Layout in the glyphs of `atlas` (the atlas's line height maps onto settings.LineHeight).
glm::vec2 LayoutText(GlyphAtlas& atlas, std::string_view text, const TextLayoutSettings& settings,
                     std::vector<GlyphQuad>& out);

}  // namespace platform

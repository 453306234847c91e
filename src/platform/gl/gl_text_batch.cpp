#include "platform/gl/gl_text_batch.h"

#include "platform/render/material.h"
#include "platform/render/render_list.h"
#include "platform/render/shader.h"
#include "platform/text/glyph_atlas.h"

#include <utility>

namespace platform {

namespace {

constexpr const char* TEXT_SHADER = "text";

}  // namespace

GlTextBatch::GlTextBatch() : material(std::make_shared<Material>(Shader::Register(TEXT_SHADER))) {
    material->Name = "Default Text";
    material->SetColor("_Color", Color::White());
    material->SetRenderQueue(RenderQueue::Transparent);
}

GlTextBatch::~GlTextBatch() = default;

void GlTextBatch::SetFont(std::unique_ptr<GlyphAtlas> atlas) {
    font = std::move(atlas);
    if (font) {
        material->SetTexture("_MainTex", font->Texture());
    }
}

void GlTextBatch::Upload(const RenderList& list) {
    stream.Upload(list.TextVertices(), list.TextIndices());
}

}  // namespace platform

#include "platform/gl/gl_renderer.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/gl/glyph_atlas.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_resource.h"
#include "platform/render/shader.h"
#include "platform/render/texture2d.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cstddef>

namespace platform {

namespace {

constexpr const char* LINE_SHADER = "unlit_color";
constexpr const char* TEXT_SHADER = "text";

bool ContextSupported(bool& desktop) {
    const int version = epoxy_gl_version();
    desktop = epoxy_is_desktop_gl();
    return desktop ? version >= 33 : version >= 30;
}

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::Create(const std::filesystem::path& shaderFolder, std::string& error,
                                               const std::string& fontPath) {
    bool desktop = true;
    if (!ContextSupported(desktop)) {
        error = "the GL context is version " + std::to_string(epoxy_gl_version()) +
                "; the renderer needs OpenGL 3.3 or OpenGL ES 3.0";
        return nullptr;
    }
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(shaderFolder, desktop));
    std::string fontError;
    renderer->font_ =
        GlyphAtlas::Load(fontPath.empty() ? GlyphAtlas::DEFAULT_FONT : fontPath, FONT_PIXEL_SIZE, fontError);
    if (!renderer->font_) {
        Log::Error("3D text is off: " + fontError);
    } else {
        renderer->textMaterial_->SetTexture("_MainTex", renderer->font_->Texture());
    }
    return renderer;
}

GlRenderer::GlRenderer(const std::filesystem::path& shaderFolder, bool desktop)
    : shaders_(shaderFolder, desktop),
      lineMaterial_(std::make_shared<Material>(Shader::Register(LINE_SHADER))),
      textMaterial_(std::make_shared<Material>(Shader::Register(TEXT_SHADER))) {
    // From here on destroyed resources are recorded for FreeDestroyed.
    RenderResource::TakeDestroyed(destroyed_);
    destroyed_.clear();
    lineMaterial_->Name = "Default Line";
    lineMaterial_->SetColor("_Color", Color::White());
    lineMaterial_->SetRenderQueue(RenderQueue::Transparent);
    textMaterial_->Name = "Default Text";
    textMaterial_->SetColor("_Color", Color::White());
    textMaterial_->SetRenderQueue(RenderQueue::Transparent);

    InitStream(lines_);
    InitStream(text_);
    // Channels a mesh lacks read these constants.
    glVertexAttrib3f(VertexSlot::Normal, 0.0f, 0.0f, -1.0f);
    glVertexAttrib2f(VertexSlot::UV, 0.0f, 0.0f);
    glVertexAttrib2f(VertexSlot::UV2, 0.0f, 0.0f);
    glVertexAttrib4f(VertexSlot::Tangent, 1.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(VertexSlot::Color, 1.0f, 1.0f, 1.0f, 1.0f);
}

GlRenderer::~GlRenderer() {
    for (StreamBuffer* s : {&lines_, &text_}) {
        glDeleteVertexArrays(1, &s->VertexArray);
        glDeleteBuffers(1, &s->VertexBuffer);
        glDeleteBuffers(1, &s->IndexBuffer);
    }
}

void GlRenderer::InitStream(StreamBuffer& stream) {
    glGenVertexArrays(1, &stream.VertexArray);
    glGenBuffers(1, &stream.VertexBuffer);
    glGenBuffers(1, &stream.IndexBuffer);
    glBindVertexArray(stream.VertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, stream.VertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream.IndexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(ColorVertex));
    glEnableVertexAttribArray(VertexSlot::Position);
    glVertexAttribPointer(VertexSlot::Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorVertex, Position)));
    glEnableVertexAttribArray(VertexSlot::UV);
    glVertexAttribPointer(VertexSlot::UV, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorVertex, UV)));
    glEnableVertexAttribArray(VertexSlot::Color);
    glVertexAttribPointer(VertexSlot::Color, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorVertex, Color)));
    glBindVertexArray(0);
}

void GlRenderer::Upload(StreamBuffer& stream, const std::vector<ColorVertex>& vertices,
                        const std::vector<uint32_t>& indices) {
    if (indices.empty()) {
        return;
    }
    glBindVertexArray(stream.VertexArray);
    const size_t vertexBytes = vertices.size() * sizeof(ColorVertex);
    const size_t indexBytes = indices.size() * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, stream.VertexBuffer);
    if (vertexBytes > stream.VertexCapacity) {
        stream.VertexCapacity = std::max(vertexBytes, stream.VertexCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream.VertexCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), vertices.data());
    if (indexBytes > stream.IndexCapacity) {
        stream.IndexCapacity = std::max(indexBytes, stream.IndexCapacity * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream.IndexCapacity), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), indices.data());
    glBindVertexArray(0);
}

void GlRenderer::SetTarget(unsigned framebuffer, int width, int height) {
    framebuffer_ = framebuffer;
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

void GlRenderer::FreeDestroyed() {
    destroyed_.clear();
    RenderResource::TakeDestroyed(destroyed_);
    for (const uint64_t id : destroyed_) {
        meshes_.Release(id);
        textures_.Release(id);
        bindings_.erase(id);
    }
}

void GlRenderer::FindMainLight() {
    lightColor_ = glm::vec4(0.0f);
    lightDirection_ = glm::vec3(0.0f, 0.0f, -1.0f);
    for (const Light* light : Light::All()) {
        if (light->Type() == LightType::Directional && light->IsActiveAndEnabled() &&
            light->Intensity() > 0.0f) {
            // A directional light shines along its +z; shaders want the way towards it.
            lightDirection_ = -light->Transform().Forward();
            const Color c = light->Color() * light->Intensity();
            lightColor_ = glm::vec4(c.r, c.g, c.b, 1.0f);
            return;
        }
    }
}

void GlRenderer::RenderCameras(Engine& engine) {
    FreeDestroyed();
    stats_ = FrameStats{};
    time_ = static_cast<float>(Time::Now());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    cameras_.clear();
    for (Camera* camera : Camera::All()) {
        if (camera->IsActiveAndEnabled()) {
            cameras_.push_back(camera);
        }
    }
    // Stable, so cameras of equal depth keep their creation order.
    for (size_t i = 1; i < cameras_.size(); ++i) {
        for (size_t j = i; j > 0 && cameras_[j - 1]->Depth() > cameras_[j]->Depth(); --j) {
            std::swap(cameras_[j - 1], cameras_[j]);
        }
    }
    for (Camera* camera : cameras_) {
        engine.NotifyPreCull(*camera);
        // A pre-cull callback may have switched the camera off.
        if (camera->IsActiveAndEnabled()) {
            Clear(*camera);
            RenderCamera(*camera);
        }
        engine.NotifyPostRender(*camera);
    }
}

void GlRenderer::Clear(const Camera& camera) {
    GLbitfield bits = 0;
    switch (camera.ClearFlags()) {
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor: {
            const Color& c = camera.BackgroundColor();
            glClearColor(c.r, c.g, c.b, c.a);
            bits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
            break;
        }
        case CameraClearFlags::Depth:
            bits = GL_DEPTH_BUFFER_BIT;
            break;
        case CameraClearFlags::Nothing:
            break;
    }
    if (bits != 0) {
        glDepthMask(GL_TRUE);
        glClear(bits);
    }
}

void GlRenderer::RenderCamera(const Camera& camera) {
    ++stats_.Cameras;
    FindMainLight();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    list_.Collect(camera, lineMaterial_.get(), textMaterial_.get(), font_.get());
    Upload(lines_, list_.LineVertices(), list_.LineIndices());
    Upload(text_, list_.TextVertices(), list_.TextIndices());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    boundProgram_ = nullptr;
    for (const DrawItem& item : list_.Items()) {
        Draw(item);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    boundProgram_ = nullptr;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

GlProgram& GlRenderer::ProgramFor(Material& material) {
    MaterialBinding& b = bindings_[material.InstanceId()];
    if (b.Program == nullptr || b.Version != material.Version() || b.Generation != shaders_.Generation() ||
        b.ShaderRef != material.GetShader()) {
        b.Program = &shaders_.Get(material.GetShader(), material.ShaderKeywords());
        b.Version = material.Version();
        b.ShaderRef = material.GetShader();
        // Building a variant may have loaded a shader and so moved the generation on.
        b.Generation = shaders_.Generation();
    }
    return *b.Program;
}

void GlRenderer::ApplyState(const GlProgram& program, int queue, bool mirrored) {
    const RenderState& s = program.State;
    const bool transparent = queue >= RenderList::TRANSPARENT_QUEUE;
    const BlendMode blend = s.BlendSet ? s.Blend : (transparent ? BlendMode::Alpha : BlendMode::Off);
    const bool depthWrite = s.DepthWriteSet ? s.DepthWrite : !transparent;
    switch (blend) {
        case BlendMode::Off:
            glDisable(GL_BLEND);
            break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
    }
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    if (s.Cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(s.Cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    // A mirroring transform turns clockwise triangles counter-clockwise on screen.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
}

void GlRenderer::Draw(const DrawItem& item) {
    GlProgram& program = ProgramFor(*item.Material);
    if (program.Id() == 0) {
        return;
    }
    GLsizei count = 0;
    const void* offset = nullptr;
    switch (item.Kind) {
        case DrawKind::Mesh:
        case DrawKind::Haze:
        case DrawKind::Shell: {
            const GlMesh* mesh = meshes_.Get(*item.Mesh);
            if (mesh == nullptr) {
                return;
            }
            glBindVertexArray(mesh->VertexArray);
            count = mesh->IndexCount;
            break;
        }
        case DrawKind::Line:
        case DrawKind::Text:
            glBindVertexArray(item.Kind == DrawKind::Line ? lines_.VertexArray : text_.VertexArray);
            count = static_cast<GLsizei>(item.Count);
            offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(item.First) * sizeof(uint32_t));
            break;
    }
    if (count == 0) {
        return;
    }
    if (boundProgram_ != &program) {
        glUseProgram(program.Id());
        boundProgram_ = &program;
    }
    ApplyState(program, item.Queue, item.Mirrored);
    SetUniforms(program, *item.Material, *item.ObjectToWorld);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset);
    ++stats_.DrawCalls;
    stats_.Triangles += count / 3;
}

void GlRenderer::SetUniforms(const GlProgram& program, const Material& material,
                             const glm::mat4& objectToWorld) {
    auto location = [&](BuiltinUniform which) { return program.Builtin(which); };
    if (const int l = location(BuiltinUniform::ObjectToWorld); l >= 0) {
        glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(objectToWorld));
    }
    if (const int l = location(BuiltinUniform::WorldToObject); l >= 0) {
        const glm::mat4 inverse = glm::inverse(objectToWorld);
        glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(inverse));
    }
    if (const int l = location(BuiltinUniform::MatrixVP); l >= 0) {
        glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(list_.ViewProjection()));
    }
    if (const int l = location(BuiltinUniform::CameraPosition); l >= 0) {
        glUniform3fv(l, 1, glm::value_ptr(list_.Eye()));
    }
    if (const int l = location(BuiltinUniform::LightDirection); l >= 0) {
        glUniform3fv(l, 1, glm::value_ptr(lightDirection_));
    }
    if (const int l = location(BuiltinUniform::LightColor); l >= 0) {
        glUniform4fv(l, 1, glm::value_ptr(lightColor_));
    }
    if (const int l = location(BuiltinUniform::Time); l >= 0) {
        glUniform1f(l, time_);
    }

    // Every property is written on every draw, so a value one material set never leaks into the next.
    for (const GlProgram::MaterialUniform& u : program.MaterialUniforms()) {
        switch (u.Type) {
            case GL_FLOAT:
                glUniform1f(u.Location, material.GetFloat(u.Id));
                break;
            case GL_INT:
            case GL_BOOL:
                glUniform1i(u.Location, static_cast<GLint>(material.GetFloat(u.Id)));
                break;
            case GL_FLOAT_VEC2:
                glUniform2fv(u.Location, 1, glm::value_ptr(material.GetVector(u.Id)));
                break;
            case GL_FLOAT_VEC3:
                glUniform3fv(u.Location, 1, glm::value_ptr(material.GetVector(u.Id)));
                break;
            case GL_FLOAT_VEC4:
                glUniform4fv(u.Location, 1, glm::value_ptr(material.GetVector(u.Id)));
                break;
            case GL_FLOAT_MAT4: {
                const glm::mat4 m = material.GetMatrix(u.Id);
                glUniformMatrix4fv(u.Location, 1, GL_FALSE, glm::value_ptr(m));
                break;
            }
            case GL_SAMPLER_2D: {
                const std::shared_ptr<Texture2D>& texture = material.GetTexture(u.Id);
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.TextureUnit));
                glBindTexture(GL_TEXTURE_2D, texture ? textures_.Get(*texture) : textures_.White());
                break;
            }
            default:
                break;
        }
    }
}

void GlRenderer::RenderOverlay(Engine& engine) {
    (void)engine;
    if (!overlay_) {
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    overlay_(*this);
    glEnable(GL_DEPTH_TEST);
}

void GlRenderer::ReadPixels(std::vector<uint8_t>& rgb) const {
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    // RGBA is the one layout every context reads back; packed to RGB in place afterwards.
    rgb.resize(pixels * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadBuffer(framebuffer_ == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgb.data());
    for (size_t i = 0; i < pixels; ++i) {
        rgb[3 * i] = rgb[4 * i];
        rgb[3 * i + 1] = rgb[4 * i + 1];
        rgb[3 * i + 2] = rgb[4 * i + 2];
    }
    rgb.resize(pixels * 3);
}

}  // namespace platform

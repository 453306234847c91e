#pragma once

#include "platform/gl/gl_mesh_cache.h"
#include "platform/gl/gl_shader_cache.h"
#include "platform/gl/gl_texture_cache.h"
#include "platform/gl/render_list.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class Camera;
class Engine;
class GlyphAtlas;
class Material;

// Draws what the render components describe into the current GL context (OpenGL 3.3 core or ES 3.0).
// Per frame, the cameras that are active and enabled render in increasing depth into the target: for each,
// the engine's pre-cull notification, the clear its flags ask for (there is no sky: Skybox clears to the
// background colour like SolidColor), the camera's render list (opaque by queue, then transparent back to
// front), then the post-render notification. Triangles that are clockwise
// on screen are front faces; back faces are culled unless a shader says otherwise. Meshes and textures are
// uploaded when first drawn and again when their version moved on; GPU copies of destroyed resources are
// freed at the start of the next frame. Main thread only, with the context current.
class GlRenderer {
public:
    // The font 3D text is drawn with, rasterised at this many pixels per line.
    static constexpr int FONT_PIXEL_SIZE = 48;

    struct FrameStats {
        int Cameras = 0;
        int DrawCalls = 0;
        int64_t Triangles = 0;
    };

    // Null with the reason in `error` when the context is not one this renderer runs on. A font that cannot
    // be loaded is logged and leaves 3D text undrawn.
    static std::unique_ptr<GlRenderer> Create(const std::filesystem::path& shaderFolder, std::string& error,
                                              const std::string& fontPath = "");
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // The framebuffer (0: the window's) and its size in pixels.
    void SetTarget(unsigned framebuffer, int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The engine's render hook.
    void RenderCameras(Engine& engine);
    // Renders one camera into the target without notifications or clearing the target first.
    void RenderCamera(const Camera& camera);
    // The engine's UI hook: the screen-space overlay pass over everything the cameras drew.
    void RenderOverlay(Engine& engine);
    using OverlayPass = std::function<void(GlRenderer&)>;
    void SetOverlayPass(OverlayPass pass) { overlay_ = std::move(pass); }

    // The target's pixels as tightly packed RGB rows, bottom row first (what WritePng takes as BottomUp).
    void ReadPixels(std::vector<uint8_t>& rgb) const;

    const FrameStats& LastFrame() const { return stats_; }
    GlMeshCache& Meshes() { return meshes_; }
    GlTextureCache& Textures() { return textures_; }
    GlShaderCache& Shaders() { return shaders_; }
    // Null when no font could be loaded.
    GlyphAtlas* Font() const { return font_.get(); }

private:
    struct MaterialBinding {
        uint64_t Version = 0;
        uint64_t Generation = 0;
        const Shader* ShaderRef = nullptr;
        GlProgram* Program = nullptr;
    };
    // Vertex array and buffers for geometry rebuilt every frame (lines, text).
    struct StreamBuffer {
        unsigned VertexArray = 0;
        unsigned VertexBuffer = 0;
        unsigned IndexBuffer = 0;
        size_t VertexCapacity = 0;
        size_t IndexCapacity = 0;
    };

    GlRenderer(const std::filesystem::path& shaderFolder, bool desktop);
    GlProgram& ProgramFor(Material& material);
    void FreeDestroyed();
    void FindMainLight();
    void Clear(const Camera& camera);
    void Draw(const DrawItem& item);
    void ApplyState(const GlProgram& program, int queue, bool mirrored);
    void SetUniforms(const GlProgram& program, const Material& material, const glm::mat4& objectToWorld);
    void InitStream(StreamBuffer& stream);
    void Upload(StreamBuffer& stream, const std::vector<ColorVertex>& vertices,
                const std::vector<uint32_t>& indices);

    GlShaderCache shaders_;
    GlMeshCache meshes_;
    GlTextureCache textures_;
    std::unique_ptr<GlyphAtlas> font_;
    std::shared_ptr<Material> lineMaterial_;
    std::shared_ptr<Material> textMaterial_;
    std::unordered_map<uint64_t, MaterialBinding> bindings_;
    RenderList list_;
    StreamBuffer lines_;
    StreamBuffer text_;
    std::vector<uint64_t> destroyed_;
    std::vector<Camera*> cameras_;
    OverlayPass overlay_;

    unsigned framebuffer_ = 0;
    int width_ = 1;
    int height_ = 1;
    glm::vec3 lightDirection_{0.0f, 0.0f, -1.0f};
    glm::vec4 lightColor_{0.0f};
    float time_ = 0.0f;
    FrameStats stats_;
    // Bound state, to skip redundant GL calls within a camera.
    const GlProgram* boundProgram_ = nullptr;
};

}  // namespace platform

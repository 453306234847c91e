#pragma once

#include "platform/gl/gl_material_binder.h"
#include "platform/gl/gl_mesh_cache.h"
#include "platform/gl/gl_pass.h"
#include "platform/gl/gl_scene_pass.h"
#include "platform/gl/gl_shader_cache.h"
#include "platform/gl/gl_texture_cache.h"
#include "platform/render/stereo_layout.h"
#include "platform/render/viewport.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Camera;
class Engine;
class GlyphAtlas;

// Draws what the render components describe into the current GL context (OpenGL 3.3 core or ES 3.0), as a
// coordinator of passes over shared GPU caches. Per frame (RenderCameras), the cameras that are active and
// enabled render in increasing depth into the whole target: for each, the engine's pre-cull notification,
// RenderCamera, then the post-render notification. RenderCamera clears the viewport as the camera's flags ask
// (there is no sky: Skybox clears to the background colour like SolidColor), draws the scene pass (opaque by
// queue, then transparent back to front) and then each added pass's in-camera step. RenderOverlay (the
// engine's UI hook) runs the passes' overlay steps over it all. Triangles that are clockwise on screen are
// front faces; back faces are culled unless a shader says otherwise. Meshes and textures are uploaded when
// first drawn and again when their version moved on; GPU copies of destroyed resources are freed at the start
// of the next frame. Main thread only, with the context current.
class GlRenderer {
public:
    using FrameStats = GlFrameStats;

    // Null with the reason in `error` when the context is not one this renderer runs on. A font that cannot
    // be loaded is logged and leaves 3D text undrawn.
    static std::unique_ptr<GlRenderer> Create(const std::filesystem::path& shaderFolder, std::string& error,
                                              const std::string& fontPath = "");
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // The framebuffer (0: the window's) and its size in pixels.
    void SetTarget(unsigned framebuffer, int width, int height);
    unsigned Framebuffer() const { return framebuffer; }
    int Width() const { return width; }
    int Height() const { return height; }
    Viewport Target() const { return {0, 0, width, height}; }

    // The engine's render hook: BeginFrame, then every camera into the whole target.
    void RenderCameras(Engine& engine);
    // Frees what destroyed resources left on the GPU, resets the frame's figures and clears the target.
    void BeginFrame();
    // One camera into a viewport of the target (one eye of a stereo pair, say), without notifications.
    void RenderCamera(const Camera& camera, const Viewport& viewport);
    // As RenderCameras, with each camera drawn once per eye into the eyes' areas: one cull and one upload for
    // both, each eye moved along the camera's right axis and projected with its own view angles. The
    // cameras' aspect is set to the eye's (ResetAspect gives the screen's back).
    void RenderCamerasStereo(Engine& engine, const StereoLayout& layout);
    // One camera, both eyes, without notifications.
    void RenderCameraStereo(Camera& camera, const StereoLayout& layout);
    // The engine's UI hook: the passes' overlay steps over everything the cameras drew.
    void RenderOverlay(Engine& engine);

    // Adds a pass after those added before; the renderer owns it.
    GlPass& AddPass(std::unique_ptr<GlPass> pass);

    // The target's pixels as tightly packed RGB rows, bottom row first (what WritePng takes as BottomUp).
    void ReadPixels(std::vector<uint8_t>& rgb) const;

    const FrameStats& LastFrame() const { return stats; }
    GlMeshCache& Meshes() { return meshes; }
    GlTextureCache& Textures() { return textures; }
    GlShaderCache& Shaders() { return shaders; }
    // Null when no font could be loaded.
    GlyphAtlas* Font() const { return scene.Font().Atlas(); }

private:
    GlRenderer(const std::filesystem::path& shaderFolder, bool desktop);
    void FreeDestroyed();
    void FindMainLight();
    void Clear(const Camera& camera);
    void RunPasses(const Camera& camera, const Viewport& viewport);

    GlShaderCache shaders;
    GlMeshCache meshes;
    GlTextureCache textures;
    GlMaterialBinder binder;
    GlScenePass scene;
    std::vector<uint64_t> destroyed;
    std::vector<Camera*> cameras;
    GlViewUniforms view;
    GlCameraView cameraView;

    unsigned framebuffer = 0;
    int width = 1;
    int height = 1;
    FrameStats stats;
    // Last, so that passes release their GL objects before the caches go.
    std::vector<std::unique_ptr<GlPass>> passes;
};

}  // namespace platform

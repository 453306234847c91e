#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace platform {

class Camera;
class Canvas;
class Engine;
class GlProgram;
class GlRenderer;

// Draws the UI: world-space canvases with a camera's view (depth-tested against the scene, not writing
// depth), then screen-overlay canvases over everything in sorting order. Each canvas's triangles live in a
// GL buffer of their own that is uploaded again only when the canvas's draw list changed; one draw call per
// batch (the glyph atlas and plain quads share one, each sprite texture adds one). Main thread only, with
// the renderer's context current.
class GlUiPass {
public:
    struct FrameStats {
        int Canvases = 0;
        int DrawCalls = 0;
        // Canvas buffers uploaded in the frame.
        int Uploads = 0;
    };

    explicit GlUiPass(GlRenderer& renderer);
    ~GlUiPass();
    GlUiPass(const GlUiPass&) = delete;
    GlUiPass& operator=(const GlUiPass&) = delete;

    // The UI step of a frame: lays out and builds every canvas's draw list, then draws world-space canvases
    // with the main camera and the screen overlay over the renderer's whole target.
    void Render(Engine& engine);
    // World-space canvases of the last build, seen through `camera` into the current viewport (an XR host
    // calls it once per eye).
    void RenderWorld(const Camera& camera);
    // Screen-overlay canvases of the last build into the bound framebuffer, sized as the renderer's target.
    void RenderOverlay();

    const FrameStats& LastFrame() const { return stats; }

private:
    struct Buffers {
        unsigned VertexArray = 0;
        unsigned VertexBuffer = 0;
        unsigned IndexBuffer = 0;
        size_t VertexCapacity = 0;
        size_t IndexCapacity = 0;
        uint64_t Version = 0;
        uint64_t LastUsed = 0;
    };
    Buffers& BuffersFor(const Canvas& canvas);
    void Draw(const Canvas& canvas, const float* objectToWorld, const float* viewProjection);
    void Sweep();

    GlRenderer& renderer;
    GlProgram* program = nullptr;
    uint64_t programGeneration = 0;
    int locationObjectToWorld = -1;
    int locationMatrixVP = -1;
    int locationMainTex = -1;
    std::unordered_map<uint64_t, Buffers> buffers;
    uint64_t frame = 0;
    FrameStats stats;
};

}  // namespace platform

#pragma once

#include "platform/gl/gl_pass.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace platform {

class Canvas;
class Engine;
class GlProgram;

// Draws the UI of the engine's scenes: world-space canvases in each camera whose culling mask holds the
// canvas object's layer (depth-tested against that camera's scene, not writing depth), and screen-overlay
// canvases over everything, in sorting order. The canvases are laid out and their draw lists built once per
// frame, at the pass's first step. Each canvas's triangles live in a GL buffer of their own that is uploaded
// again only when the canvas's draw list changed; one draw call per batch (the glyph atlas and plain quads
// share one, each sprite texture adds one). Main thread only, with the renderer's context current.
class GlUiPass : public GlPass {
public:
    struct FrameStats {
        int Canvases = 0;
        int DrawCalls = 0;
        // Canvas buffers uploaded in the frame.
        int Uploads = 0;
    };

    explicit GlUiPass(Engine& engine);
    ~GlUiPass() override;
    GlUiPass(const GlUiPass&) = delete;
    GlUiPass& operator=(const GlUiPass&) = delete;

    void RenderInCamera(GlRenderer& renderer, const GlCameraView& view) override;
    void RenderOverlay(GlRenderer& renderer, const Viewport& target) override;

    // The figures of the last frame drawn, complete after its overlay step.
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
    // Lays out and builds the draw lists once per frame.
    void Prepare(GlRenderer& renderer);
    Buffers& BuffersFor(const Canvas& canvas);
    void Draw(GlRenderer& renderer, const Canvas& canvas, const float* objectToWorld,
              const float* viewProjection);
    void Sweep();

    Engine& engine;
    int64_t preparedFrame = -1;
    FrameStats building;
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

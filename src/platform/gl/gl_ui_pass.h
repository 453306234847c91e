#pragma once

#include "platform/gl/gl_pass.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace platform {

class Canvas;
class GlProgram;

// Draws the UI of the engine's scenes: world-space canvases in each camera whose culling mask holds the
// canvas object's layer (depth-tested against that camera's scene, not writing depth), and screen-overlay
// canvases over everything, in sorting order. It draws the canvases and draw lists of the frame's layout step
// (UiLayout::RunInEveryFrame) and lays nothing out itself. Each canvas's triangles live in a GL buffer of
// their own that is uploaded again only when the canvas's draw list changed; one draw call per batch (the
// glyph atlas and plain quads share one, each sprite texture adds one). Main thread only, with the renderer's
// context current.
class GlUiPass : public GlPass {
public:
    struct FrameStats {
        int Canvases = 0;
        int DrawCalls = 0;
        // Canvas buffers uploaded in the frame.
        int Uploads = 0;
    };

    GlUiPass() = default;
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
    // Once per frame: the figures start again and the program is looked up.
    void Prepare(GlRenderer& renderer);
    Buffers& BuffersFor(const Canvas& canvas);
    void Draw(GlRenderer& renderer, const Canvas& canvas, const float* objectToWorld,
              const float* viewProjection);
    void Sweep();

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

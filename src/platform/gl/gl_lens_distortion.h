#pragma once

#include "platform/gl/gl_framebuffer.h"
#include "platform/render/stereo_layout.h"

#include <cstdint>

namespace platform {

class GlProgram;
class GlRenderer;

// The stereo picture through the viewer's lenses: the eyes are drawn into an offscreen picture of the
// target's size (EyeTarget), then Present draws each eye's area of the target from it, pulled in radially
// around that eye's lens centre as the layout's coefficients say. What lies outside an eye's view is black.
class GlLensDistortion {
public:
    static constexpr const char* SHADER = "lens_distortion";

    GlLensDistortion() = default;
    GlLensDistortion(const GlLensDistortion&) = delete;
    GlLensDistortion& operator=(const GlLensDistortion&) = delete;
    ~GlLensDistortion();

    // The offscreen picture for a target of this size; false when it cannot be made.
    bool PrepareEyeTarget(int width, int height);
    const GlFramebuffer& EyeTarget() const { return eyes; }
    // Into the renderer's current target.
    void Present(GlRenderer& renderer, const StereoLayout& layout);

private:
    void Bind(GlRenderer& renderer);

    GlFramebuffer eyes;
    GlProgram* program = nullptr;
    uint64_t programGeneration = 0;
    unsigned vertexArray = 0;
    int locationSource = -1;
    int locationLens = -1;
    int locationPixelsPerTan = -1;
    int locationCoefficients = -1;
    int locationTan = -1;
    int locationArea = -1;
};

}  // namespace platform

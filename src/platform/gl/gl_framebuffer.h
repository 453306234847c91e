#pragma once

namespace platform {

// An offscreen framebuffer with an RGBA8 colour texture (linear filtering, clamped, so a later pass can
// sample it) and a 24-bit depth (8-bit stencil) attachment.
class GlFramebuffer {
public:
    GlFramebuffer() = default;
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;
    ~GlFramebuffer();

    // (Re)allocates the attachments; false when the driver reports the framebuffer incomplete.
    bool Resize(int width, int height);
    unsigned Id() const { return framebuffer; }
    unsigned ColorTexture() const { return color; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    void Release();

    unsigned framebuffer = 0;
    unsigned color = 0;
    unsigned depth = 0;
    int width = 0;
    int height = 0;
};

}  // namespace platform

#pragma once

namespace platform {

// An offscreen framebuffer with an RGBA8 colour and a 24-bit depth (8-bit stencil) attachment.
class GlFramebuffer {
public:
    GlFramebuffer() = default;
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;
    ~GlFramebuffer();

    // (Re)allocates the attachments; false when the driver reports the framebuffer incomplete.
    bool Resize(int width, int height);
    unsigned Id() const { return framebuffer_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    void Release();

    unsigned framebuffer_ = 0;
    unsigned color_ = 0;
    unsigned depth_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace platform

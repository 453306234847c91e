#pragma once

#include "platform/gl/gl_framebuffer.h"
#include "platform/host/egl_context.h"

#include <memory>
#include <string>

namespace platform {

class Engine;

// Renders into an offscreen framebuffer of a fixed size through a surfaceless EGL context: no window, no
// display server.
class HeadlessHost {
public:
    // Null with the reason in `error` when EGL or the framebuffer fails.
    static std::unique_ptr<HeadlessHost> Create(int width, int height, std::string& error);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    unsigned Framebuffer() const { return framebuffer.Id(); }
    int Width() const { return framebuffer.Width(); }
    int Height() const { return framebuffer.Height(); }
    const std::string& Description() const { return context->Description(); }

    // Nothing arrives without a window; the loop's calls are kept alike for both hosts.
    void PumpEvents(Engine& engine) { (void)engine; }
    void FeedInput() {}
    bool CloseRequested() const { return false; }
    // Waits for the frame, so frame times measure the rendering.
    void Present();
    // A display paces the loop; here the caller does.
    bool Paced() const { return false; }

private:
    HeadlessHost() = default;

    std::unique_ptr<EglContext> context;
    GlFramebuffer framebuffer;
};

}  // namespace platform

/*
 * Builds the context before the framebuffer, whose GL objects need a current one, and hands out a
 * host only when both exist.
 */
#include "platform/host/headless_host.h"

#include <epoxy/gl.h>

namespace platform {

std::unique_ptr<HeadlessHost> HeadlessHost::Create(int width, int height, std::string& error) {
    std::unique_ptr<HeadlessHost> host(new HeadlessHost());
    host->context = EglContext::Create(error);
    if (!host->context) {
        return nullptr;
    }
    // Returning null here destroys the half-built host, which releases the context too.
    if (!host->framebuffer.Resize(width, height)) {
        error = "no offscreen framebuffer of " + std::to_string(width) + "x" + std::to_string(height);
        return nullptr;
    }
    return host;
}

// The framebuffer's GL objects go before the context.
HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::Present() {
    glFinish();
}

}  // namespace platform

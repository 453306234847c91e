#pragma once

#include <memory>
#include <string>

namespace platform {

// A GL context without any window or display server, through EGL: Mesa's surfaceless platform when present,
// else the first EGL device, else the default display. Asks for OpenGL 3.3 core and falls back to OpenGL ES
// 3.0 (or only ES, on request). The context is made current on the creating thread; rendering goes to
// framebuffer objects. The EGL display stays initialised until the process ends, as other contexts may use
// it.
class EglContext {
public:
    enum class Api { DesktopFirst, EsOnly };

    // Null with the reason in `error` when EGL cannot give such a context.
    static std::unique_ptr<EglContext> Create(std::string& error, Api api = Api::DesktopFirst);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // "OpenGL 4.5 (Core Profile) Mesa ..., llvmpipe ..." style description for the log.
    const std::string& Description() const { return description; }
    // Makes this context current again after another one was.
    bool MakeCurrent();

private:
    EglContext() = default;

    void* display = nullptr;
    void* context = nullptr;
    std::string description;
};

}  // namespace platform

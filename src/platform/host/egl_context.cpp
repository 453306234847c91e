/*
 * Creates a GL context with no surface behind it: open a display, initialise it, check that
 * contexts work without a surface, create the context, make it current and only then read the GL
 * strings. Each step needs the one before it. A failure returns null with a text that carries the
 * EGL error code where an EGL call failed. The finished object owns the context but not the
 * display.
 */
#include "platform/host/egl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

// Compares whole names between spaces; a plain substring search would also accept a name that is
// only the beginning of a longer one. The list is null when EGL can't answer the query, as with
// client extensions on an implementation that has none.
bool HasExtension(const char* list, std::string_view name) {
    if (list == nullptr) {
        return false;
    }
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        if (rest.substr(0, space) == name) {
            return true;
        }
        if (space == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(space + 1);
    }
    return false;
}

// eglGetError also resets the stored error, so this has to run once, directly after the failing
// call and before any other EGL call.
std::string ErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

// The candidates go from the least dependent on a display server to the most. An extension is
// looked up before its platform is used, and a candidate that yields no display falls through to
// the next.
EGLDisplay OpenDisplay() {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(client, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY) {
            return display;
        }
    }
    if (HasExtension(client, "EGL_EXT_platform_device") &&
        HasExtension(client, "EGL_EXT_device_enumeration")) {
        EGLDeviceEXT device = nullptr;
        EGLint count = 0;
        if (eglQueryDevicesEXT(1, &device, &count) == EGL_TRUE && count > 0) {
            EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
            if (display != EGL_NO_DISPLAY) {
                return display;
            }
        }
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// The API is bound first because eglCreateContext makes a context for whichever API is bound on
// the thread. Returns EGL_NO_CONTEXT on failure, which lets the caller try the other API.
EGLContext MakeContext(EGLDisplay display, EGLenum api) {
    if (eglBindAPI(api) != EGL_TRUE) {
        return EGL_NO_CONTEXT;
    }
    const EGLint renderable = api == EGL_OPENGL_API ? EGL_OPENGL_BIT : EGL_OPENGL_ES3_BIT;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // Finding no config is not yet a failure: a null config is valid where the named extension
    // exists, and elsewhere eglCreateContext fails and the caller sees that.
    if (eglChooseConfig(display, configAttributes, &config, 1, &configs) != EGL_TRUE || configs == 0) {
        config = nullptr;  // EGL_KHR_no_config_context
    }
    const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION,
                              3,
                              EGL_CONTEXT_MINOR_VERSION,
                              3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    const EGLint es[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, api == EGL_OPENGL_API ? desktop : es);
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(std::string& error, Api api) {
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY) {
        error = ErrorText("no EGL display");
        return nullptr;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
        error = ErrorText("EGL does not initialise");
        return nullptr;
    }
    // The display stays initialised for the process: it is shared by every context on it, and terminating it
    // would end the others.
    if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        error = "EGL has no surfaceless contexts";
        return nullptr;
    }
    // EsOnly skips the desktop attempt, so the ES branch below serves both as the fallback and as
    // the direct request.
    EGLContext context = api == Api::DesktopFirst ? MakeContext(display, EGL_OPENGL_API) : EGL_NO_CONTEXT;
    if (context == EGL_NO_CONTEXT) {
        context = MakeContext(display, EGL_OPENGL_ES_API);
    }
    if (context == EGL_NO_CONTEXT) {
        error = ErrorText("EGL gives neither an OpenGL 3.3 nor an OpenGL ES 3.0 context");
        return nullptr;
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
        // The text is built before the context is destroyed, as that call would replace the error
        // code. No EglContext owns the context yet, so it has to be destroyed by hand here.
        error = ErrorText("the EGL context cannot be made current");
        eglDestroyContext(display, context);
        return nullptr;
    }
    std::unique_ptr<EglContext> result(new EglContext());
    result->display = display;
    result->context = context;
    // glGetString needs the context to be current, and a null result must not reach std::string.
    const auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s != nullptr ? s : "?");
    };
    result->description = "EGL " + std::to_string(major) + "." + std::to_string(minor) + ", " +
                          text(GL_VERSION) + ", " + text(GL_RENDERER);
    return result;
}

bool EglContext::MakeCurrent() {
    return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
}

EglContext::~EglContext() {
    // Releases the context only if it is the current one on this thread, so that another context
    // in use here stays current. Destroying a context that is still current would only postpone
    // its end.
    if (eglGetCurrentContext() == context) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
}

}  // namespace platform

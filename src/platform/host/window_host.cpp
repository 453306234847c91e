#include "platform/host/window_host.h"

#include "platform/core/engine.h"

#include <epoxy/gl.h>

namespace platform {

namespace {

void RequestContext(bool desktop, int samples) {
    SDL_GL_ResetAttributes();
    if (desktop) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Create(int width, int height, std::string& error) {
    // Touches are fed as touches; the input state mirrors the first one as the mouse itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video does not start: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<WindowHost> host(new WindowHost());
    const Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    // Best first: desktop GL with 4x multisampling, then without, then ES.
    const struct {
        bool desktop;
        int samples;
    } attempts[] = {{true, 4}, {true, 0}, {false, 0}};
    for (const auto& attempt : attempts) {
        RequestContext(attempt.desktop, attempt.samples);
        host->window_ =
            SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (host->window_ == nullptr) {
            error = std::string("no window: ") + SDL_GetError();
            continue;
        }
        host->context_ = SDL_GL_CreateContext(host->window_);
        if (host->context_ != nullptr) {
            break;
        }
        error = std::string("no OpenGL context: ") + SDL_GetError();
        SDL_DestroyWindow(host->window_);
        host->window_ = nullptr;
    }
    if (host->context_ == nullptr) {
        return nullptr;
    }
    error.clear();
    // Vsync where possible, adaptive first; without it the loop paces itself.
    host->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    host->UpdateSizes();
    host->resized_ = false;
    const auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s != nullptr ? s : "?");
    };
    host->description_ = std::string("SDL ") + SDL_GetCurrentVideoDriver() + ", " + text(GL_VERSION) + ", " +
                         text(GL_RENDERER) + (host->vsync_ ? ", vsync" : ", no vsync");
    host->pending_.reserve(256);
    return host;
}

WindowHost::~WindowHost() {
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WindowHost::UpdateSizes() {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    int pw = 0;
    int ph = 0;
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    if (pw < 1 || ph < 1) {
        return;  // minimised
    }
    if (pw != pixelWidth_ || ph != pixelHeight_) {
        pixelWidth_ = pw;
        pixelHeight_ = ph;
        resized_ = true;
    }
    input_.SetSizes(w, h, pw, ph);
}

bool WindowHost::TakeResized() {
    const bool was = resized_;
    resized_ = false;
    return was;
}

void WindowHost::PumpEvents(Engine& engine) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                closeRequested_ = true;
                engine.Quit(0);
                break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        UpdateSizes();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        engine.NotifyFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        engine.NotifyFocus(false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimised_ = true;
                        engine.NotifyPause(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        if (minimised_) {
                            minimised_ = false;
                            engine.NotifyPause(false);
                        }
                        UpdateSizes();
                        break;
                    default:
                        break;
                }
                break;
            default:
                pending_.push_back(event);
                break;
        }
    }
}

void WindowHost::FeedInput() {
    for (const SDL_Event& event : pending_) {
        input_.Handle(event);
    }
    pending_.clear();
}

void WindowHost::Present() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace platform

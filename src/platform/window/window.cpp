/*
 * Opens an SDL window with an OpenGL context and turns SDL's event queue into one result per poll.
 * The constructor tries the requested API, or core and then ES, and each TryCreate makes a window
 * and context of its own and checks what the driver really gave. Failures gather in one text,
 * which is thrown if no attempt leaves a context. After that, the methods work on the window that
 * succeeded.
 */
#include "platform/window/window.h"

#include <stdexcept>
#include <utility>

#include "platform/gl/gl_api.h"

namespace platform {

namespace {

// Start and stop use the same mask, since SDL counts the users of each subsystem and the calls
// must balance.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// SDL reads these when it creates the window and the context, so they must be set before both. The
// reset clears what an earlier attempt left, such as core's forward-compatible flag, which would
// otherwise reach the ES attempt.
void SetContextAttributes(GlApi api) {
    SDL_GL_ResetAttributes();
    const bool core = api == GlApi::Core33;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, core ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, core ? 3 : 0);
    if (core) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Cameras draw into their own targets, so the back buffer needs no depth or stencil.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

const char* ApiName(GlApi api) { return api == GlApi::Core33 ? "OpenGL 3.3 core" : "OpenGL ES 3.0"; }

}  // namespace

Window::Video::Video() {
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        throw std::runtime_error(std::string("SDL video does not start: ") + SDL_GetError());
    }
}

Window::Video::~Video() {
    SDL_QuitSubSystem(kSubsystems);
    // SDL_WasInit(0) returns every running subsystem, so SDL as a whole stops only if nothing
    // else, such as audio, still uses it.
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

Window::Window(const WindowOptions& options) {
    // The hint must come before the window is created to affect it.
    if (options.landscape) SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    glm::ivec2 size{options.width, options.height};
    // A portrait request is turned round: 720 x 1280 becomes 1280 x 720.
    if (options.landscape && size.y > size.x) std::swap(size.x, size.y);

    std::string errors;
    // Does nothing once a context exists; a failed attempt adds its reason to `errors`, so the
    // exception can name both APIs.
    const auto attempt = [&](GlApi api) { return !_context && TryCreate(api, options, size, errors); };
    switch (options.context) {
        case GlRequest::Any:
            if (!attempt(GlApi::Core33)) attempt(GlApi::Es30);
            break;
        case GlRequest::Core33:
            attempt(GlApi::Core33);
            break;
        case GlRequest::Es30:
            attempt(GlApi::Es30);
            break;
    }
    if (!_context) throw std::runtime_error("no OpenGL context:" + errors);
    // Not every driver lets the swap interval change; the game runs either way.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
}

// Members go in reverse order of declaration, so `_video` shuts SDL down after the context and
// window are gone.
Window::~Window() = default;

// On failure both pointers are empty again and `error` has one more sentence, so the next attempt
// starts afresh.
bool Window::TryCreate(GlApi api, const WindowOptions& options, glm::ivec2 size, std::string& error) {
    SetContextAttributes(api);
    Uint32 flags = SDL_WINDOW_OPENGL | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // `why` is a copy of SDL's error text, taken before the resets, whose own SDL calls could
    // overwrite it.
    const auto fail = [&](const std::string& why) {
        error += std::string(" ") + ApiName(api) + ": " + why + ".";
        _context.reset();
        _window.reset();
        return false;
    };
    // GLX and EGL pick the pixel format with the window, so each attempt makes a new one.
    _window.reset(SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                   size.y, flags));
    if (!_window) return fail(SDL_GetError());
    _context.reset(SDL_GL_CreateContext(_window.get()));
    if (!_context) return fail(SDL_GetError());
    if (SDL_GL_MakeCurrent(_window.get(), _context.get()) != 0) return fail(SDL_GetError());
    const bool desktop = gl::IsDesktopGl();
    const int version = gl::GlVersion();
    // A driver may hand out another API or version than asked. Versions compare as two digits:
    // desktop 46 passes for core, ES 32 passes for ES, but desktop 46 fails an ES request.
    if (desktop != (api == GlApi::Core33) || version < (desktop ? 33 : 30)) {
        return fail("got version " + std::to_string(version) + (desktop ? " desktop" : " ES"));
    }
    _api = api;
    return true;
}

// Flags cover a single call and are cleared first. Minimized and restored can both be set by one
// call; only the event list then tells which came last.
const WindowEvents& Window::PollEvents() {
    _events.events.clear();
    _events.quitRequested = _events.resized = _events.focusLost = _events.focusGained = false;
    _events.minimized = _events.restored = false;
    const Uint32 id = SDL_GetWindowID(_window.get());
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // Stored before any filtering, so events of other windows are passed on too.
        _events.events.push_back(event);
        switch (event.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                _events.quitRequested = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                _events.minimized = true;
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                _events.restored = true;
                break;
            case SDL_WINDOWEVENT:
                // Another window's close or focus change must not set this window's flags.
                if (event.window.windowID != id) break;
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: _events.quitRequested = true; break;
                    // SDL sends this for size changes made by the program as well as by the user.
                    case SDL_WINDOWEVENT_SIZE_CHANGED: _events.resized = true; break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: _events.focusLost = true; break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: _events.focusGained = true; break;
                    case SDL_WINDOWEVENT_MINIMIZED: _events.minimized = true; break;
                    case SDL_WINDOWEVENT_RESTORED: _events.restored = true; break;
                    default: break;
                }
                break;
            default:
                break;
        }
    }
    return _events;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(_window.get()); }

void Window::ToggleFullscreen() {
    SDL_SetWindowFullscreen(_window.get(), IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Window::IsFullscreen() const {
    return (SDL_GetWindowFlags(_window.get()) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

glm::ivec2 Window::Size() const {
    glm::ivec2 size{0};
    SDL_GetWindowSize(_window.get(), &size.x, &size.y);
    return size;
}

// On a screen with a scale of 2, a 1280 x 720 window can report 2560 x 1440 here; use this for
// viewports and Size for pointer positions.
glm::ivec2 Window::DrawableSize() const {
    glm::ivec2 size{0};
    SDL_GL_GetDrawableSize(_window.get(), &size.x, &size.y);
    return size;
}

}  // namespace platform

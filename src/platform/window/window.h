#pragma once
// The game window: SDL2 video, one window and its OpenGL context. The context is OpenGL 3.3
// core, or OpenGL ES 3.0 where core cannot be had (phones, some drivers); the renderer's
// shaders run on either. Works under Xvfb and with SDL_VIDEODRIVER=offscreen (EGL, no
// display at all), which is how the picture tests draw.
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/vec2.hpp>

namespace platform {

enum class GlApi { Core33, Es30 };

enum class GlRequest {
    Any,     // core first, then ES
    Core33,
    Es30,
};

struct WindowOptions {
    std::string title = "Kelvaro Parking";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;  // borderless at the desktop's resolution
    bool resizable = true;
    bool landscape = true;  // wider than tall; on phones, locks the orientation to landscape
    bool highDpi = true;    // a back buffer at the screen's full pixel density
    bool vsync = true;
    bool hidden = false;    // tests draw into a window nobody sees
    GlRequest context = GlRequest::Any;
};

// What one PollEvents call saw. Every SDL event goes to the input layer as it came; the
// window's own events are also summed up as flags (the game turns minimise/restore and
// focus into application pause and resume).
struct WindowEvents {
    std::vector<SDL_Event> events;
    bool quitRequested = false;  // window closed, or the system asked the app to quit
    bool resized = false;        // drawable size may have changed
    bool focusLost = false;
    bool focusGained = false;
    bool minimized = false;      // also: the app went to the background (phones)
    bool restored = false;       // also: the app came back to the foreground
};

class Window {
public:
    // Throws std::runtime_error when SDL video, the window or any GL context cannot be made.
    explicit Window(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains SDL's queue; the result stays valid until the next call.
    const WindowEvents& PollEvents();
    void SwapBuffers();

    void ToggleFullscreen();  // F11
    bool IsFullscreen() const;

    glm::ivec2 Size() const;          // window coordinates, as mouse and touch events use
    glm::ivec2 DrawableSize() const;  // back-buffer pixels; larger than Size on high-DPI screens
    GlApi Api() const { return _api; }
    SDL_Window* Native() const { return _window.get(); }

private:
    // SDL_InitSubSystem for video and events, undone in reverse; SDL_Quit once nothing is left.
    class Video {
    public:
        Video();
        ~Video();
        Video(const Video&) = delete;
        Video& operator=(const Video&) = delete;
    };
    struct WindowDeleter {
        void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    };
    struct ContextDeleter {
        void operator()(void* context) const { SDL_GL_DeleteContext(context); }
    };

    bool TryCreate(GlApi api, const WindowOptions& options, glm::ivec2 size, std::string& error);

    Video _video;
    std::unique_ptr<SDL_Window, WindowDeleter> _window;  // declared before the context: goes after it
    std::unique_ptr<void, ContextDeleter> _context;
    GlApi _api = GlApi::Core33;
    WindowEvents _events;
};

}  // namespace platform

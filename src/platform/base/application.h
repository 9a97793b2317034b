#pragma once
// Application services: quitting, the application's identifier, opening links, the screen's
// safe area.
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/system.h"

namespace platform {

// The edges of the screen that a notch, a camera hole or rounded corners hide, in window
// pixels. Desktops have none; a phone build fills them from the device.
struct ScreenInsets {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool operator==(const ScreenInsets&) const = default;
};

class Log;

class Application {
public:
    // `openLinks` false (headless runs) records links instead of opening them.
    Application(std::string identifier, bool openLinks, Log& log);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    const std::string& identifier() const { return _identifier; }
    // Components run only while the game plays; there is no editor mode.
    bool isPlaying() const { return true; }
    bool quitRequested() const { return _quit; }
    int exitCode() const { return _exitCode; }
    void Quit(int exitCode = 0);

    // Opens http, https and market links with the system's opener (sys::LinkOpener).
    // Returns false for any other link.
    bool OpenURL(std::string_view url);
    const std::vector<std::string>& openedUrls() const { return _opened; }

    static bool IsOpenableLink(std::string_view url);

    const ScreenInsets& safeInsets() const { return _safeInsets; }
    void SetSafeInsets(const ScreenInsets& insets) { _safeInsets = insets; }

private:
    std::string _identifier;
    bool _openLinks;
    Log* _log;
    bool _quit = false;
    int _exitCode = 0;
    std::vector<std::string> _opened;
    sys::LinkOpener _opener;
    ScreenInsets _safeInsets;
};

}  // namespace platform

#include "platform/base/application.h"

#include <algorithm>
#include <cctype>

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/base/log.h"

extern char** environ;

namespace platform {

Application::Application(std::string identifier, bool openLinks, Log& log)
    : _identifier(std::move(identifier)), _openLinks(openLinks), _log(&log) {}

Application::~Application() { ReapOpeners(); }

void Application::Quit(int exitCode) {
    if (!_quit) _exitCode = exitCode;
    _quit = true;
}

bool Application::IsOpenableLink(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool printable = std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c != 0x7f; });
    return printable && url.size() > colon + 1 && (scheme == "http" || scheme == "https" || scheme == "market");
}

bool Application::OpenURL(std::string_view url) {
    if (!IsOpenableLink(url)) {
        _log->Warning("Refused to open link: not an http, https or market link");
        return false;
    }
    _opened.emplace_back(url);
    if (!_openLinks) return true;
#if defined(__EMSCRIPTEN__)
    // A browser opens it in a new tab (SDL calls window.open); no process to start or reap.
    if (SDL_OpenURL(std::string(url).c_str()) != 0) {
        _log->Warning("Could not open a link in a new tab");
        return false;
    }
    return true;
#else
    ReapOpeners();
    std::string program = "xdg-open";
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        _log->Warning("Could not start xdg-open to open a link");
        return false;
    }
    _openers.push_back(pid);
    return true;
#endif
}

void Application::ReapOpeners() {
    std::erase_if(_openers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace platform

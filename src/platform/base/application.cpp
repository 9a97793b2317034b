/*
 * Keeps the quit request for its owner to poll, and filters links before handing them to the
 * system's opener.
 */
#include "platform/base/application.h"

#include <algorithm>
#include <cctype>

#include "platform/base/log.h"

namespace platform {

Application::Application(std::string identifier, bool openLinks, Log& log)
    : _identifier(std::move(identifier)), _openLinks(openLinks), _log(&log) {}

Application::~Application() = default;

void Application::Quit(int exitCode) {
    // The first call's code stands: Quit(3) then Quit(0) exits with 3.
    if (!_quit) _exitCode = exitCode;
    _quit = true;
}

bool Application::IsOpenableLink(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Spaces and control characters refuse the link; bytes above 0x7f pass.
    const bool printable = std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c != 0x7f; });
    // Something must follow the colon, so "http:" alone is refused.
    return printable && url.size() > colon + 1 && (scheme == "http" || scheme == "https" || scheme == "market");
}

bool Application::OpenURL(std::string_view url) {
    if (!IsOpenableLink(url)) {
        _log->Warning("Refused to open link: not an http, https or market link");
        return false;
    }
    // Recorded before the attempt, so openedUrls also lists links that then fail to open.
    _opened.emplace_back(url);
    if (!_openLinks) return true;
    std::string error;
    if (_opener.Open(std::string(url), error)) return true;
    _log->Warning("Could not open a link: " + error);
    return false;
}

}  // namespace platform

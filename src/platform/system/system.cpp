/*
 * Locates the game's folders, reads and lists assets, and wraps the process, heap and rename calls
 * that differ between systems. The platform is picked at compile time, by preprocessor branches or
 * by kLinuxDesktop. FontFiles and CacheDir build on AssetsDir and SavesDir, so a change to those
 * moves fonts and cache too. LinkOpener alone keeps state between calls: Open adds process ids and
 * Reap removes them.
 */
#include "platform/system/system.h"

#include <SDL.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern char** environ;

namespace platform::sys {
namespace {

namespace fs = std::filesystem;

#if defined(__linux__) && !defined(__ANDROID__)
// Android toolchains define __linux__ as well, hence the second test.
constexpr bool kLinuxDesktop = true;
#else
constexpr bool kLinuxDesktop = false;
#endif

// SDL hands out folders it allocated, ending in a separator.
fs::path FromSdl(char* text) {
    // The path copies the text before the owner hands the buffer back to SDL_free; a null from SDL
    // becomes an empty path.
    const std::unique_ptr<char, decltype(&SDL_free)> owned(text, &SDL_free);
    return owned ? fs::path(owned.get()) : fs::path();
}

// An XDG base folder: the variable if it holds an absolute path, else `fallback` under $HOME.
fs::path XdgFolder(const char* variable, const fs::path& fallback) {
    // An empty or relative value counts as unset. XDG_DATA_HOME=/data gives /data/kelvaro-parking;
    // with only HOME=/home/u, the saves land in /home/u/.local/share/kelvaro-parking.
    if (const char* value = std::getenv(variable); value && *value && fs::path(value).is_absolute())
        return fs::path(value) / kAppName;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / fallback / kAppName;
    return {};
}

}  // namespace

fs::path AssetsDir() {
    const fs::path base = FromSdl(SDL_GetBasePath());
    if (!base.empty()) {
        // Looks for build.json rather than the folder alone, so an unrelated folder called assets
        // is passed over. With the error code, a failed check moves on to the next candidate
        // instead of throwing.
        for (const fs::path& candidate : {base / "assets", base / ".." / "share" / kAppName / "assets"}) {
            std::error_code ec;
            if (fs::exists(candidate / "scenes" / "build.json", ec)) return candidate;
        }
    }
    return "assets";
}

fs::path SavesDir() {
    if constexpr (kLinuxDesktop) return XdgFolder("XDG_DATA_HOME", fs::path(".local") / "share");
    return FromSdl(SDL_GetPrefPath("", std::string(kAppName).c_str()));
}

fs::path CacheDir() {
    if constexpr (kLinuxDesktop) return XdgFolder("XDG_CACHE_HOME", ".cache");
    // An empty saves path is passed on as it is; appending to it would give a "cache" relative to
    // the working folder.
    const fs::path saves = SavesDir();
    return saves.empty() ? saves : saves / "cache";
}

std::vector<fs::path> FontFiles(const fs::path& assets, std::string_view name) {
    std::vector<fs::path> files{assets / "fonts" / name};
    const fs::path own = AssetsDir() / "fonts" / name;
    std::error_code ec;
    // Two spellings of one file are listed once. When the comparison fails, say because a file is
    // missing, equivalent returns false and the second path is still added.
    if (own != files.front() && !fs::equivalent(own, files.front(), ec)) files.push_back(own);
    return files;
}

bool ReadAsset(const fs::path& file, std::size_t limit, std::string& bytes, std::string& error) {
    // Only a file on disk can be a FIFO; a package's assets are not on disk and go to SDL as they are.
    struct stat info {};
    // errno is saved at once, before later calls can overwrite it. A failed stat does not end the
    // read, as SDL may still find the asset in a package; the saved code only words the error if
    // SDL fails too.
    const int statError = ::stat(file.c_str(), &info) == 0 ? 0 : errno;
    if (statError == 0 && !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    const std::unique_ptr<SDL_RWops, decltype(&SDL_RWclose)> stream(SDL_RWFromFile(file.c_str(), "rb"), &SDL_RWclose);
    if (!stream) {
        error = std::string("cannot open the file: ") + (statError ? std::strerror(statError) : SDL_GetError());
        return false;
    }
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = SDL_RWread(stream.get(), buffer, 1, sizeof buffer);
        if (got == 0) break;
        // Checked before appending, so bytes never outgrows the limit: with a limit of 100000,
        // 65536 bytes held and 40000 more read make 105536, which is refused.
        if (bytes.size() + got > limit) {
            error = "larger than " + std::to_string(limit) + " bytes";
            return false;
        }
        bytes.append(buffer, got);
    }
    return true;
}

std::vector<std::string> ListAssets(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting keeps the result the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Does not wait: openers still running are left to run on.
LinkOpener::~LinkOpener() { Reap(); }

bool LinkOpener::Open(const std::string& url, std::string& error) {
#if defined(__linux__) && !defined(__ANDROID__)
    Reap();
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno. Success means only that the
    // opener started, not that the link opened.
    if (const int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); failed != 0) {
        error = "could not start xdg-open: " + std::string(std::strerror(failed));
        return false;
    }
    _children.push_back(pid);
    return true;
#else
    // Android: an intent; a browser: a new tab (window.open). No process to start or reap.
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    error = SDL_GetError();
    return false;
#endif
}

void LinkOpener::Reap() {
    // With WNOHANG, waitpid gives 0 while the child runs, which keeps it listed; its pid once
    // reaped, or -1 on error, drops it.
    std::erase_if(_children, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

std::optional<MallocFigures> ReadMallocFigures() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    const struct mallinfo2 info = mallinfo2();
    // glibc counts separately mapped large blocks in hblkhd, not in uordblks, so memory in use is
    // the sum.
    return MallocFigures{info.uordblks + info.hblkhd, info.fordblks};
#else
    return std::nullopt;
#endif
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(__EMSCRIPTEN__)
    // A browser's file system has neither renameat2 nor links, and only this page writes there.
    if (::access(to.c_str(), F_OK) == 0) {
        // A successful access sets no errno, so it is set by hand to match what the other branches
        // report for an existing name.
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
#else
#if defined(__GLIBC__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Other errors, EEXIST among them, are final; only a missing call or an unsupported flag goes
    // on to the link.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // The file system cannot refuse by itself; a link refuses an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    return ::unlink(from.c_str()) == 0;
#endif
}

}  // namespace platform::sys

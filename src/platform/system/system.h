#pragma once
// What the game asks of the system it runs on, in one place, so that a port (a phone, a
// browser) gives these their own bodies and the rest of the game stays as it is:
//   - folders: the assets shipped with the game, the saves, the cache, the font;
//   - reading and listing assets (SDL's file streams read an Android app's package too);
//   - opening a link with the system's opener;
//   - the allocator's own figures, and giving freed memory back to the system;
//   - renaming a file without replacing one already there.
// On a Linux desktop each does what the game always did; the comments say what that is.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sys {

inline constexpr std::string_view kAppName = "kelvaro-parking";

// The assets folder: "assets" beside the program (a build tree), else
// "../share/kelvaro-parking/assets" from it (an install), else "assets" in the working folder
// (also where SDL knows no program folder, as on Android, whose package holds it).
std::filesystem::path AssetsDir();

// Saves: $XDG_DATA_HOME/kelvaro-parking (an absolute value only, by the XDG rules), else
// $HOME/.local/share/kelvaro-parking on a Linux desktop; elsewhere SDL's preference folder for
// the game (Android: the app's internal files folder). Empty when there is none.
std::filesystem::path SavesDir();

// Data the game can make again (baked glyphs): $XDG_CACHE_HOME/kelvaro-parking, else
// $HOME/.cache/kelvaro-parking on a Linux desktop; elsewhere "cache" in the saves folder.
// Empty when there is none.
std::filesystem::path CacheDir();

// Where the font file `name` the game draws with is looked for, in order: the "fonts" folder
// of `assets`, then that of the game's own assets (AssetsDir), so that a folder of scenes of
// one's own draws text too. The font ships with the game; no system font is looked for (they
// differ from one machine to the next).
std::vector<std::filesystem::path> FontFiles(const std::filesystem::path& assets, std::string_view name);

// Reads a whole asset of at most `limit` bytes. A path on disk that is no regular file (a
// folder, a FIFO, a device) is refused before it is opened, since opening one could block.
// False with `error` set ("cannot open the file: ...", "not a regular file", "larger than N
// bytes").
bool ReadAsset(const std::filesystem::path& file, std::size_t limit, std::string& bytes, std::string& error);

// The names of the regular files directly in the asset folder `dir`, sorted; none when it
// cannot be listed. (In an Android package, its asset manager's folder listing.)
std::vector<std::string> ListAssets(const std::filesystem::path& dir);

// Opens links with the system's opener: on a Linux desktop xdg-open, given the link as its one
// argument and never through a shell; elsewhere SDL_OpenURL (Android: an intent, a browser: a
// new tab). Openers that have ended are reaped at the next link and when this goes.
class LinkOpener {
public:
    LinkOpener() = default;
    LinkOpener(const LinkOpener&) = delete;
    LinkOpener& operator=(const LinkOpener&) = delete;
    ~LinkOpener();

    bool Open(const std::string& url, std::string& error);

private:
    void Reap();
    std::vector<int> _children;  // process ids of openers not yet reaped
};

// What malloc has handed out and not got back, and what it holds for reuse (glibc's
// mallinfo2); nothing from an allocator that does not tell.
struct MallocFigures {
    std::size_t inUse = 0;
    std::size_t free = 0;
};
std::optional<MallocFigures> ReadMallocFigures();

// Gives the pages malloc holds free, in every thread's arena, back to the system (glibc's
// malloc_trim; nothing elsewhere). Loading a scene frees far more than it keeps (parsed JSON,
// mesh data before upload, the scene before), and malloc would otherwise keep most of it.
void ReleaseFreedMemory();

// Renames `from` to `to` unless `to` exists, atomically: renameat2(RENAME_NOREPLACE) where the
// C library has it, else (or on a file system that cannot) a hard link then an unlink. False
// with errno set (EEXIST when `to` exists).
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform::sys

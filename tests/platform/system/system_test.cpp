#include "platform/system/system.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    void Set(const char* name, const std::optional<std::string>& value) {
        if (!_saved.contains(name)) {
            const char* old = std::getenv(name);
            _saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : _saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> _saved;
};

TEST(SystemAssets, ReadsRegularFilesOnlyAndUpToTheLimit) {
    const test::TempDir dir;
    test::WriteFile(dir / "scene.json", "{\"objects\": []}");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path file;
        std::size_t limit;
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {dir / "scene.json", 1024, true, ""},
        {dir / "scene.json", 15, true, ""},  // exactly the limit
        {dir / "scene.json", 14, false, "larger than 14 bytes"},
        {dir / "missing.json", 1024, false, "cannot open the file: No such file or directory"},
        {dir.path(), 1024, false, "not a regular file"},
        {dir / "pipe", 1024, false, "not a regular file"},  // and no wait for a writer
    };
    for (const Case& c : cases) {
        std::string bytes, error;
        EXPECT_EQ(platform::sys::ReadAsset(c.file, c.limit, bytes, error), c.ok) << c.file << " " << c.limit;
        EXPECT_EQ(error, c.error) << c.file;
        if (c.ok) {
            EXPECT_EQ(bytes, "{\"objects\": []}");
        }
    }
}

TEST(SystemFiles, RenameNoReplaceMovesToAFreeNameAndNeverOverAnother) {
    const test::TempDir dir;
    test::WriteFile(dir / "a", "first");
    test::WriteFile(dir / "taken", "kept");
    errno = 0;
    EXPECT_FALSE(platform::sys::RenameNoReplace(dir / "a", dir / "taken"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(test::ReadFile(dir / "taken"), "kept");
    EXPECT_EQ(test::ReadFile(dir / "a"), "first");
    EXPECT_TRUE(platform::sys::RenameNoReplace(dir / "a", dir / "b"));
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_EQ(test::ReadFile(dir / "b"), "first");
}

TEST(SystemFolders, CacheFollowsTheXdgRules) {
    struct Case {
        std::optional<std::string> cacheHome, home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/c", "/home/p", "/c/kelvaro-parking"},
        {"relative", "/home/p", "/home/p/.cache/kelvaro-parking"},
        {"", "/home/p", "/home/p/.cache/kelvaro-parking"},
        {std::nullopt, std::nullopt, ""},
    };
    ScopedEnv env;
    for (const Case& c : cases) {
        env.Set("XDG_CACHE_HOME", c.cacheHome);
        env.Set("HOME", c.home);
        EXPECT_EQ(platform::sys::CacheDir(), c.expected);
    }
}

// The game as installed (bin/ and share/kelvaro-parking/assets/, nothing beside the binary), in a
// window (so it is in the GL group, whose driver leaks a little at unload),
// started with no --assets, in a home of its own: it finds its assets through the platform
// module alone, draws with the font it ships and the glyphs the build baked (no bake of its
// own lands in the cache); without the shipped font it says where it looked.
TEST(SystemInstalledGameWindowed, FindsItsAssetsAndDrawsWithTheFontItShips) {
    for (const bool withFont : {true, false}) {
        const test::TempDir dir;
        fs::create_directories(dir / "bin");
        fs::copy_file(KELVARO_GAME_BINARY, dir / "bin" / "kelvaro-parking");
        const fs::path assets = dir / "share" / "kelvaro-parking" / "assets";
        fs::create_directories(assets.parent_path());
        fs::copy(test::AssetsDir(), assets, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        if (!withFont) fs::remove_all(assets / "fonts");
        ScopedEnv env;
        env.Set("HOME", (dir / "home").string());
        env.Set("XDG_CACHE_HOME", std::nullopt);
        env.Set("XDG_DATA_HOME", std::nullopt);
        env.Set("SDL_VIDEODRIVER", "offscreen");
        env.Set("SDL_AUDIODRIVER", "dummy");
        const test::TempDir work;  // the working folder holds no assets either
        const fs::path before = fs::current_path();
        fs::current_path(work.path());
        const test::ProcessResult run = test::RunProgram((dir / "bin" / "kelvaro-parking").string(),
                                                         {"--prefs", (dir / "p.db").string(), "--seconds", "3.5"});
        fs::current_path(before);
        if (run.err.find("Cannot open the game window") != std::string::npos) GTEST_SKIP() << "no GL context here";
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string log = run.out + run.err;
        if (withFont) {
            EXPECT_THAT(log, Not(HasSubstr("No font"))) << log;
            EXPECT_FALSE(fs::exists(dir / "home" / ".cache" / "kelvaro-parking")) << "the shipped glyphs were baked again";
        } else {
            EXPECT_THAT(log, HasSubstr("No font for text: cannot open font " +
                                           (dir / "bin" / ".." / "share" / "kelvaro-parking" / "assets" / "fonts" /
                                            "DejaVuSans.ttf")
                                               .string()));
        }
    }
}

}  // namespace

#pragma once
// Helpers for tests: temporary folders and a headless game run in-process.
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>

#include "platform/host/host.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/registry.h"

namespace test {

// A fresh folder under the system's temporary directory, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& text);

inline std::filesystem::path AssetsDir() { return KELVARO_ASSETS_DIR; }
inline std::filesystem::path FixturesDir() { return KELVARO_FIXTURES_DIR; }

// The game's assets in `dir`/assets (links to the real files), but scenes/`scene` holds `text`.
std::filesystem::path AssetsWithScene(const TempDir& dir, const std::string& scene, const std::string& text);

struct GameSetup {
    std::filesystem::path assets = AssetsDir();
    std::string scene;                  // empty: build position 0
    std::vector<std::string> setPrefs;  // as --set-pref
    std::string input;                  // scripted input text, as --input
    // The ad network: "house", "scripted" (playing `adScript`), or empty for a scripted
    // network that answers nothing, so a test meets ads only when it asks for them.
    std::string adNetwork;
    std::string adScript;
    std::filesystem::path adSettings;  // empty: the game's own settings
    bool stats = false;  // as --stats: every frame builds its draw list and counts it
    std::filesystem::path prefsFile;   // empty: a fresh store of its own (another run's file: a restart)
    // Extra component types (test probes) beside the game's own.
    std::function<void(platform::ComponentRegistry&)> registerExtra;
};

// The game as `kelvaro-parking --headless --trace` runs it, with its own preference
// file, its standard output and error captured, and frames run on demand.
class HeadlessGame {
public:
    explicit HeadlessGame(GameSetup setup = {});
    ~HeadlessGame();

    bool booted() const { return _booted; }
    platform::Engine& engine() { return _host->engine(); }
    platform::PreferenceStore& prefs() { return _host->prefs(); }
    platform::Scene& scene() { return *engine().activeScene(); }
    std::string sceneName() { return engine().activeScene() ? engine().activeScene()->name() : ""; }
    // Everything the game wrote: log lines on `out`, the trace and errors on `err`.
    std::string out() const { return _out.str(); }
    std::string err() const { return _err.str(); }

    void RunFrames(long frames);
    // Seconds of real time as a headless run counts them (frames of 1/60 s).
    void RunSeconds(double seconds);
    // Runs until `done` or the time limit; returns whether `done` became true.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10.0);

    platform::GameObject* Object(const std::string& path) { return scene().FindByPath(path); }
    template <class T>
    T* Get(const std::string& path) {
        platform::GameObject* o = Object(path);
        return o ? o->GetComponent<T>() : nullptr;
    }

    const std::filesystem::path& prefsFile() const { return _prefsFile; }

private:
    TempDir _dir;
    std::filesystem::path _prefsFile;
    platform::ComponentRegistry _registry;
    std::ostringstream _out;
    std::ostringstream _err;
    std::unique_ptr<platform::Host> _host;
    bool _booted = false;
};

// Runs the game binary with arguments; returns its exit status with its output.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};
ProcessResult RunGame(const std::vector<std::string>& args);
// The same for another program (a tool under tests/tools: KELVARO_TOOLS_DIR "/NAME").
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// Starts `program` with `args` (posix_spawn, with `actions` if given); -1 if it cannot. A cross
// build's programs start through its emulator (KELVARO_TEST_EMULATOR), since the kernel may
// have no way to run them by itself.
pid_t SpawnChild(const std::string& program, const std::vector<std::string>& args,
                 const posix_spawn_file_actions_t* actions = nullptr);

}  // namespace test

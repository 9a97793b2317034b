#pragma once
// The game's host: opens the preference store, builds the engine with its
// devices, runs frames until the game quits or a frame or time budget is spent,
// and writes the dumps asked for. main() fills HostOptions from the command line;
// scene tests use the same host in-process.
#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/application.h"

namespace platform {

class ComponentRegistry;
class Engine;
class PreferenceStore;
class RunRecording;
class Scene;

struct HostOptions {
    bool headless = false;
    std::optional<long> frames;
    std::optional<double> seconds;
    double fixedDt = 1.0 / 60.0;
    std::string scene;  // empty: build position 0
    std::filesystem::path assets;
    std::filesystem::path prefsFile;  // empty: the user's data directory
    std::vector<std::string> setPrefs;  // KEY=int:V | KEY=float:V | KEY=text:V
    std::optional<bool> ghosts;  // stores whether career ghosts are shown, from now on
    std::filesystem::path inputFile;  // scripted input, or a recording to replay
    std::filesystem::path recordFile;  // where to record this run
    std::string appId = "com.kelvaro.parking";
    bool trace = false;
    long traceHashEvery = 0;  // with trace: a state hash every N frames
    bool dumpPrefs = false;
    bool dumpScene = false;
    // The window (ignored headless).
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    ScreenInsets safeInsets;  // window pixels hidden by a notch or rounded corners (--safe-area)
    // Windowed runs step real time unless a fixed frame time is asked for (pictures for tests).
    bool fixedStep = false;
    std::vector<std::pair<double, std::filesystem::path>> screenshots;  // game time, PNG file
    bool stats = false;  // frame CPU time, draw calls and triangles, printed at exit
    bool memory = false;  // where the process's memory goes, printed at exit
    bool audioLevels = false;  // the loudness of every second of output, logged
    // The ad network: "house" or "scripted:FILE"; its settings file (empty: assets/ads/settings.json).
    std::string adNetwork = "house";
    std::filesystem::path adSettings;
};

class Host {
public:
    Host(HostOptions options, const ComponentRegistry& registry, std::ostream& out, std::ostream& err);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Opens everything and loads the first scene; false (with a message on `err`) when it cannot.
    bool Boot();
    // One frame; false once the game should stop.
    bool Frame();
    // The dumps asked for, once the last frame ran; the process exit status.
    int Finish();
    // Boot, frames until done, Finish.
    int Run();
    int exitCode() const;

    Engine& engine();
    PreferenceStore& prefs();

    void DumpPrefs(std::ostream& out) const;
    void DumpScene(std::ostream& out) const;
    void PrintStats(std::ostream& out) const;
    void PrintMemory(std::ostream& out) const;

private:
    struct Parts;
    HostOptions _options;
    const ComponentRegistry* _registry;
    std::ostream* _out;
    std::ostream* _err;
    std::unique_ptr<RunRecording> _recording;  // outlives the parts: it may own their store file
    std::unique_ptr<Parts> _parts;
    void OpenSlowDevices();
    bool _devicesOpened = false;
    bool _booted = false;
    const Scene* _sceneShown = nullptr;
    std::chrono::steady_clock::time_point _lastFrame{};
    struct FrameSample {
        double cpuMs;   // the process's CPU time over the frame, every thread
        double wallMs;
        int drawCalls;
        long long triangles;
        int drawn, culled, occluded, shadowDrawn, shadowCulled;  // mesh instances
    };
    std::vector<FrameSample> _samples;
};

// Checks every scene and template file under `assets`, writing each problem to `out`, then
// the warnings of the registry's scene checks. Returns the number of problems.
int CheckAssets(const std::filesystem::path& assets, const ComponentRegistry& registry, std::ostream& out);

}  // namespace platform

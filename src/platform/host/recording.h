#pragma once
// Recording a run and replaying it exactly.
//
// `--record FILE` writes every input the run receives, as scripted input: each command is
// stamped with the real time at which the frame that took it began. Around the commands go the
// lines a replay needs to take the same road, so that `--input FILE` replays it frame for frame:
//
//   # Kelvaro Parking recording: replay with kelvaro-parking --input FILE
//   0.000000 recording 1                 the format's version
//   0.000000 scene Boot                  the first scene
//   0.000000 pref CarIndex=int:2         the stored values at start, as --set-pref takes them
//   0.000000 ghost 0 5.33 S0dITwEA...    a stored ghost: level, time, record (base64)
//   0.000000 ghosts off                  ghosts turned off (only then)
//   0.000000 display 1280 720            the window's size at start
//   0.000000 frame 0.0166666675          from here on, frames last this long (real seconds)
//   1.233333 key down up                 what the devices and scripts gave, one command a line
//   12.500000 end 750                    the run ended after 750 frames
//
// The game has no random source of its own (particles and sounds use fixed seeds), so the
// stored values, the first scene, the window's size and the frame times are all a run starts
// from. A replay of a recording replays into a scratch store unless --prefs names one, so a
// player's progress is never touched by it; recording the replay gives the same file again.
//
// A recording that cannot be replayed to its end (a line cut short or not understood, no end
// line) is replayed up to its last good line; then the run stops, exit status 1, with a message
// naming the file and the line. A recording of another version is refused before anything
// opens, exit status 2.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/host/input_script.h"
#include "platform/prefs/ghost_store.h"
#include "platform/runtime/engine.h"

namespace platform {

class PreferenceStore;
class Time;

constexpr int kRecordingVersion = 1;

// One command line: words joined by spaces, quoted where a word needs it, so that the
// scripted-input reader gives the same words back.
std::string CommandText(const std::vector<std::string>& words);

// Writes the recording of a run. Lives among the engine's subsystems (to hear the pauses).
class Recorder : public Subsystem {
public:
    // The file is created at once; `ok()` is false when it cannot be.
    Recorder(Engine& engine, const std::filesystem::path& file);

    bool ok() const { return static_cast<bool>(_out); }
    // The head of the file, from the state the run starts from.
    void Begin(const std::string& firstScene, const PreferenceStore& prefs, Vec2 windowSize);
    // Before each frame: its length in real seconds.
    void Frame(float realSeconds);
    // A scripted command that runs now.
    void Command(const ScriptCommand& command);
    // A device event as Input receives it.
    void Feed(const SDL_Event& event, Vec2 windowSize);
    void ApplicationPaused(bool paused) override;
    // The end line; nothing is written after it.
    void Finish();

private:
    void Write(const std::vector<std::string>& words);
    // Once: a write failed (full disk, /dev/full); the stream writes nothing more.
    void WarnUnwritten();
    std::string Stamp() const;

    Engine* _engine;
    std::filesystem::path _file;
    std::ofstream _out;
    std::optional<float> _frameTime;
    std::map<SDL_FingerID, int> _fingers;  // device fingers by the number the file gives them
    bool _finished = false;
};

// A recording read back: what the run starts from, the frame times, and the commands for the
// scripted-input player.
class Replay {
public:
    // Nullopt and no error when `text` is a plain input script; nullopt with `error` set for a
    // recording of another version.
    static std::optional<Replay> Read(const std::string& text, const std::string& fileName, std::string& error);

    const std::string& scene() const { return _scene; }
    const std::vector<std::string>& prefs() const { return _prefs; }  // "KEY=TYPE:VALUE"
    const std::vector<GhostStore::Record>& ghosts() const { return _ghosts; }
    bool ghostsShown() const { return _ghostsShown; }
    std::optional<Vec2> display() const { return _display; }

    // The commands for InputScript, up to the first line that cannot be replayed (checked
    // against the scripted-input reader itself).
    std::optional<InputScript> Script(Engine& engine);

    // The length of the frame that starts at `time`.
    float FrameTime(const Time& time, float otherwise);
    // Whether the run has reached the recorded end, or the line where the replay stops.
    bool Over(const Time& time) const;
    // Why the replay stops short of the recorded end; empty when it does not.
    const std::string& problem() const { return _problem; }

private:
    struct Line {
        int number;
        double time;
        std::string text;
    };
    void Stop(int line, const std::string& why);
    bool EndFits(double endTime) const;

    std::string _fileName;
    std::string _scene;
    std::vector<std::string> _prefs;
    std::vector<GhostStore::Record> _ghosts;
    bool _ghostsShown = true;
    std::optional<Vec2> _display;
    struct FrameTimeLine {
        int number;
        double time;    // from this real time on,
        float seconds;  // frames last this long
    };
    std::vector<FrameTimeLine> _frames;
    std::size_t _nextFrame = 0;
    float _frameTime = 0.0f;
    bool _hasFrameTime = false;
    std::vector<Line> _commands;  // for InputScript
    int _lineCount = 0;
    std::optional<long> _endFrames;
    int _stopLine = 0;  // lines from here on are not replayed; 0: none
    double _stopAfter = 0.0;
    std::string _problem;
};

}  // namespace platform

namespace platform {

// What the host does for --record and for replaying a recording, in frame order.
class RunRecording {
public:
    RunRecording() = default;
    ~RunRecording();
    RunRecording(const RunRecording&) = delete;
    RunRecording& operator=(const RunRecording&) = delete;

    // Reads `inputFile` when it is a recording; false with `error` when it cannot be replayed.
    bool Open(const std::filesystem::path& inputFile, std::string& error);
    const Replay* replay() const { return _replay ? &*_replay : nullptr; }
    // A store for a replay that names none: a scratch file, removed with this object.
    std::filesystem::path ScratchStore();
    // The recorded stored values, before the first scene loads.
    void ApplyStart(PreferenceStore& prefs, Log& log) const;
    // The scripted input of `file`: the recording's commands, or the plain script.
    std::optional<InputScript> LoadScript(const std::filesystem::path& file, Engine& engine, std::string& error);
    // Starts writing `file` once every device is there and before the first scene loads.
    bool Record(Engine& engine, const std::filesystem::path& file, const std::string& firstScene, std::string& error);

    // Before each frame: the frame's length (a replay's own, else `realSeconds`).
    float FrameTime(const Time& time, float realSeconds);
    bool Over(const Time& time) const { return _replay && _replay->Over(time); }
    void Finish();

private:
    std::optional<Replay> _replay;
    Recorder* _recorder = nullptr;  // owned by the engine
    std::filesystem::path _scratch;
};

}  // namespace platform

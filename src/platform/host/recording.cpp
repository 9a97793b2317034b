/*
 * Turns a run into lines of text and turns those lines back into the same run. On the recording
 * side, events, commands, pauses and frame lengths become lists of words that pass through
 * Recorder::Write, which stamps them with the engine's real time. On the replay side, Replay::Read
 * sorts the lines by verb into starting state, frame times and commands; Script hands the commands
 * to the input-script reader, while FrameTime and Over steer the run. A line that cannot be
 * replayed sets _stopLine, and what was read before it still counts. RunRecording joins both
 * sides: Open decides whether there is a replay, and its later methods act on that answer.
 */
#include "platform/host/recording.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "platform/host/host.h"
#include "platform/base/log.h"
#include "platform/host/pref_assignment.h"
#include "platform/base/read_file.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/time.h"
#include "platform/compat/charconv.h"

namespace platform {
namespace {

// The lines of a recording that the host reads itself; every other line is scripted input.
// Bounds no recording of a real run reaches.
constexpr double kMaxRecordingSeconds = 7 * 24 * 3600.0;
// Shortest length a frame line may give, and the shortest EndFits assumes when there are no frame
// lines. The usage message for the frame verb spells the same value out, so the two change
// together.
constexpr double kMinFrameSeconds = 1e-5;

// A verb listed here needs its own branch in Replay::Read. The last branch there takes whatever is
// left as "end", so a verb added here alone would be read as an end line.
constexpr std::string_view kOwnVerbs[] = {"recording", "scene", "pref", "ghost", "ghosts", "display", "frame", "end"};

// The position of a character is its six-bit value. '=' is absent on purpose of the lookup: find
// gives npos for it, and FromBase64 handles padding by itself.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as one 24-bit number and writes it as four six-bit characters. The
// single byte 255 gives v = 0xFF0000, whose first two groups are 63 and 48, so the text is "/w==".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        // Bytes past the end count as zero, so a short last group still fills 24 bits and the
        // shifts below stay the same.
        for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? bytes[i + k] : 0u);
        // n bytes need n + 1 characters; the rest of the four are '='.
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Strict reverse of Base64: a length that is not a multiple of four, a foreign character or
// misplaced padding refuses the whole text. Empty text gives an empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> FromBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const auto at = kBase64.find(c);
            // Padding counts only as the third or fourth character of the last group. Once one has
            // been seen, a normal character is refused, so "AB=C" fails.
            if (c == '=' && i + 4 == text.size() && k >= 2) ++pad;
            else if (at == std::string_view::npos || pad) return std::nullopt;
            // Padding adds six zero bits, which keeps the real bytes at the top of the 24.
            v = (v << 6) | (at == std::string_view::npos ? 0u : static_cast<std::uint32_t>(at));
        }
        // Each '=' stands for one byte fewer: "/w==" has pad 2 and v = 0xFF0000, so the single
        // byte 255 comes out.
        for (int k = 0; k < 3 - pad; ++k) out.push_back(static_cast<std::uint8_t>(v >> (16 - 8 * k)));
    }
    return out;
}

// A failed conversion gives "0" rather than nothing, so the line keeps its number of words and
// Replay::Read can still match its form.
std::string DoubleText(double value) {
    char text[40];
    const auto [end, ec] = compat::ToChars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : "0";
}

// The whole text must be a number: "12x" and empty text give nullopt, and so do infinities and
// NaN. Range checks in the callers can therefore rely on a finite value.
std::optional<double> Number(const std::string& text) {
    double value = 0.0;
    const auto [end, ec] = compat::FromChars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Undoes CommandText: a bare word ends at white space, a quoted one has its quotes and backslashes
// taken off. A quoted empty word stays in the list as an empty string.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> std::quoted(w);) words.push_back(w);
    return words;
}

// Shortest text that reads back as the same float.
std::string FloatText(float value) {
    char text[32];
    const auto [end, ec] = compat::ToChars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : "0";
}

// The character goes through unsigned char because std::tolower is undefined for negative values,
// which bytes above 127 become where char is signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// SDL's id for events it makes from touches (Input drops them, so the recording does too).
constexpr Uint32 kTouchMouseId = static_cast<Uint32>(-1);
// The opposite case: the touch id SDL gives to finger events it makes from the mouse. Without the
// test in Feed, one click could be written both as a pointer and as a touch.
constexpr SDL_TouchID kMouseTouchId = -1;

}  // namespace

// {"key", "down", "left shift"} becomes: key down "left shift". An empty word is quoted too, since
// it would otherwise vanish when the line is read back. Quoting does not hide a line break, which
// is why Begin leaves out stored values that hold one.
std::string CommandText(const std::vector<std::string>& words) {
    std::ostringstream out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out << ' ';
        const std::string& w = words[i];
        const bool plain = !w.empty() && w.find_first_of(" \t\"\\") == std::string::npos;
        if (plain) out << w;
        else out << std::quoted(w);
    }
    return out.str();
}

// --- Recorder

Recorder::Recorder(Engine& engine, const std::filesystem::path& file)
    : _engine(&engine), _file(file), _out(file, std::ios::binary) {}

std::string Recorder::Stamp() const {
    // Whole microseconds, rounded down: the stamp is never later than the frame it belongs to,
    // and frames are far longer than a microsecond, so it is never as early as the one before.
    const auto micros = static_cast<long long>(std::floor(_engine->time().realtimeSinceStartup() * 1e6));
    char text[40];
    // The fraction is padded to six digits: 1000005 microseconds must read 1.000005, not 1.5.
    std::snprintf(text, sizeof text, "%lld.%06lld", micros / 1000000, micros % 1000000);
    return text;
}

void Recorder::Write(const std::vector<std::string>& words) {
    // A stream that has failed stays failed, so later calls return here and the warning below is
    // not repeated for every line.
    if (_finished || !_out) return;
    _out << Stamp() << ' ' << CommandText(words) << '\n';
    if (!_out) WarnUnwritten();
}

void Recorder::WarnUnwritten() {
    _engine->log().Warning("Cannot write the recording " + _file.string() + " (" + std::strerror(errno) +
                           "); it is incomplete");
}

// The version line has to be the first that is neither blank nor a comment, or Replay::Read takes
// the file for a plain script. The rest of the head must precede the first frame or command,
// because Read stops at a scene, display or ghost line that comes later.
void Recorder::Begin(const std::string& firstScene, const PreferenceStore& prefs, Vec2 windowSize) {
    _out << "# Kelvaro Parking recording: replay with kelvaro-parking --input FILE\n";
    Write({"recording", std::to_string(kRecordingVersion)});
    Write({"scene", firstScene});
    for (const PreferenceStore::Entry& e : prefs.Entries()) {
        // A line break would split the line, and an '=' in the key would blur where the key ends
        // in KEY=TYPE:VALUE. An '=' in the value does no harm to the key and is let through.
        if (e.key.find_first_of("\n\r=") != std::string::npos || e.value.find_first_of("\n\r") != std::string::npos) {
            _engine->log().Warning("The recording leaves out the stored value '" + e.key + "': it cannot be written on one line");
            continue;
        }
        const char* type = e.type == PreferenceStore::Type::Int ? "int" : e.type == PreferenceStore::Type::Float ? "float" : "text";
        Write({"pref", e.key + "=" + type + ":" + e.value});
    }
    const GhostStore ghosts(prefs, _engine->log());
    // Base64 turns the record's raw bytes into one word without spaces or line breaks.
    for (const GhostStore::Record& g : ghosts.All())
        Write({"ghost", std::to_string(g.level), DoubleText(g.seconds), Base64(g.path)});
    // Written only when off, because a Replay starts with ghosts shown.
    if (!ghosts.enabled()) Write({"ghosts", "off"});
    Write({"display", std::to_string(static_cast<int>(windowSize.x)), std::to_string(static_cast<int>(windowSize.y))});
}

// The comparison is exact, so the replay gets the very floats the run used. _frameTime starts
// empty, which makes the first call write a line; Replay::FrameTime then holds that length until
// the next line changes it.
void Recorder::Frame(float realSeconds) {
    // Only changes: a fixed-step run writes one line, a windowed one a line a frame.
    if (_frameTime && *_frameTime == realSeconds) return;
    _frameTime = realSeconds;
    Write({"frame", FloatText(realSeconds)});
}

// `words` must not be empty, since its first word is read unchecked.
void Recorder::Command(const ScriptCommand& command) {
    // Pauses are written when the game hears them, whoever asked (ApplicationPaused).
    if (command.words.front() == "pause") return;
    // The stamp is the time of the frame that runs the command, not command.time. A command
    // scripted for 1.2 that runs in the frame starting at 1.233333 is recorded at 1.233333.
    Write(command.words);
}

// Covers pauses from the platform and from scripts alike. Command skips the scripted ones, as they
// would otherwise appear twice.
void Recorder::ApplicationPaused(bool paused) { Write({"pause", paused ? "on" : "off"}); }

// Translates a device event into the words of the scripted command with the same effect; event
// types without a case leave no trace in the file. `windowSize` is needed for fingers, whose
// positions SDL gives as fractions of the window.
void Recorder::Feed(const SDL_Event& e, Vec2 windowSize) {
    auto number = [](float v) { return FloatText(v); };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // SDL sends further key-down events while a key is held; only the real press is
            // written. A key without a name is left out, since a script could not name it.
            if (e.key.repeat == 0)
                if (std::string name = Lower(SDL_GetKeyName(e.key.keysym.sym)); !name.empty())
                    Write({"key", e.type == SDL_KEYDOWN ? "down" : "up", name});
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != kTouchMouseId) Write({"pointer", "move", std::to_string(e.motion.x), std::to_string(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The game reads the left button only; scripted input has no other.
            if (e.button.which != kTouchMouseId && e.button.button == SDL_BUTTON_LEFT)
                Write({"pointer", e.type == SDL_MOUSEBUTTONDOWN ? "down" : "up", std::to_string(e.button.x),
                       std::to_string(e.button.y)});
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != kTouchMouseId) Write({"scroll", number(e.wheel.preciseY)});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == kMouseTouchId) break;
            auto it = _fingers.find(e.tfinger.fingerId);
            if (it == _fingers.end()) {
                if (e.type != SDL_FINGERDOWN) break;  // down before the recording began
                // The lowest number not in use. With fingers 0 and 1 down, lifting 0 and touching
                // again gives 0 to the new finger while the other keeps 1.
                int free = 0;
                while (std::any_of(_fingers.begin(), _fingers.end(), [&](const auto& f) { return f.second == free; })) ++free;
                it = _fingers.emplace(e.tfinger.fingerId, free).first;
            }
            // In a 1280 by 720 window, (0.5, 0.25) becomes (640, 180).
            const Vec2 at = Vec2{e.tfinger.x, e.tfinger.y} * windowSize;
            const char* phase = e.type == SDL_FINGERDOWN ? "begin" : e.type == SDL_FINGERUP ? "end" : "move";
            Write({"touch", phase, std::to_string(it->second), number(at.x), number(at.y)});
            // Only after the line is written, which still needs the number; from here the next
            // finger may take it.
            if (e.type == SDL_FINGERUP) _fingers.erase(it);
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            // The axis runs from -32768 to 32767, so dividing by 32767 takes the lowest value just
            // past -1; the clamp brings it back. An axis SDL has no name for is skipped.
            if (const char* axis = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis)))
                Write({"pad", "axis", std::to_string(e.caxis.which), axis,
                       number(std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f))});
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const char* button = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button)))
                Write({"pad", "button", std::to_string(e.cbutton.which), button,
                       e.type == SDL_CONTROLLERBUTTONDOWN ? "down" : "up"});
            break;
        case SDL_CONTROLLERDEVICEREMOVED: Write({"pad", "removed", std::to_string(e.cdevice.which)}); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                Write({"window", std::to_string(e.window.data1), std::to_string(e.window.data2)});
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Write({"focus", "lost"});
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) Write({"quit"});
            break;
        case SDL_QUIT:
        case SDL_APP_TERMINATING: Write({"quit"}); break;
        default: break;
    }
}

void Recorder::Finish() {
    if (_finished) return;
    // Has to come before _finished is set, because Write drops everything after that.
    Write({"end", std::to_string(_engine->time().frameCount())});
    _finished = true;
    // Lines may still wait in the stream's buffer, so a full disk can show itself as late as this
    // flush.
    if (_out && !_out.flush()) WarnUnwritten();
}

// --- Replay

std::optional<Replay> Replay::Read(const std::string& text, const std::string& fileName, std::string& error) {
    // A damaged line still yields a Replay, cut off at that line. Nullopt is left for a plain
    // script, another version, or an end count that does not fit the times.
    Replay replay;
    replay._fileName = fileName;
    std::istringstream lines(text);
    std::string line;
    bool isRecording = false;
    bool begun = false;  // a frame or a command has come
    double lastTime = 0.0;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::vector<std::string> words = Words(line);
        // Skipped lines still count in `number`, so messages name the line as an editor shows it.
        // They are also allowed after the end line.
        if (words.empty() || words.front().starts_with('#')) continue;
        const std::optional<double> time = Number(words.front());
        const std::string verb = words.size() > 1 ? words[1] : "";
        if (!isRecording) {
            // The version comes first; a file without one is a plain script.
            if (verb != "recording") return std::nullopt;
            if (words.size() != 3 || words[2] != std::to_string(kRecordingVersion)) {
                error = fileName + ":" + std::to_string(number) + ": a recording of version " +
                        (words.size() > 2 ? words[2] : "?") + "; this game replays version " +
                        std::to_string(kRecordingVersion) + " recordings";
                return std::nullopt;
            }
            isRecording = true;
            continue;
        }
        if (replay._stopLine) break;
        // Reaching the end of the text without a line break means the last line may have lost
        // characters. "12.500000 end 75" could be the start of "end 750" and would otherwise pass
        // as a valid count.
        if (lines.eof() && !text.ends_with('\n')) {
            replay.Stop(number, "the line is cut short");
            break;
        }
        // Equal times are fine: several commands can belong to one frame.
        if (!time || *time < lastTime) {
            replay.Stop(number, "expected a time, not before the line above, at the start of the line");
            break;
        }
        if (*time > kMaxRecordingSeconds) {
            replay.Stop(number, "a time beyond a week of play");
            break;
        }
        lastTime = *time;
        replay._lineCount = number;
        if (replay._endFrames) {
            replay.Stop(number, "a line after the end line");
            break;
        }
        const bool own = std::find(std::begin(kOwnVerbs), std::end(kOwnVerbs), verb) != std::end(kOwnVerbs);
        if (!own) {
            // Kept as text and not yet checked; Script later passes it to the input-script reader.
            replay._commands.push_back({number, *time, line});
            begun = true;
            continue;
        }
        // What the run starts from comes before it runs.
        if (begun && (verb == "scene" || verb == "display" || verb == "ghost" || verb == "ghosts")) {
            replay.Stop(number, "a " + verb + " line after the run began");
            break;
        }
        // Only marks the stop. The test at the foot of the loop then leaves it.
        auto bad = [&](const std::string& usage) { replay.Stop(number, "expected " + usage); };
        if (verb == "recording") {
            bad("one version line");
        } else if (verb == "scene") {
            if (words.size() == 3) replay._scene = words[2];
            else bad("scene NAME");
        } else if (verb == "pref") {
            if (words.size() == 3) replay._prefs.push_back(words[2]);
            else bad("pref KEY=TYPE:VALUE");
        } else if (verb == "ghost") {
            // The word count is tested first, so that no index runs past the end of a short line.
            const auto level = words.size() == 5 ? Number(words[2]) : std::nullopt;
            const auto seconds = words.size() == 5 ? Number(words[3]) : std::nullopt;
            auto bytes = words.size() == 5 ? FromBase64(words[4]) : std::nullopt;
            // The level must be whole and at most a million, so the cast to int loses nothing; 2.5
            // is refused.
            if (level && seconds && bytes && *level >= 0.0 && *level <= 1e6 && *level == std::floor(*level))
                replay._ghosts.push_back({static_cast<int>(*level), *seconds, std::move(*bytes)});
            else bad("ghost LEVEL SECONDS BASE64");
        } else if (verb == "ghosts") {
            if (words.size() == 3 && words[2] == "off") replay._ghostsShown = false;
            else bad("ghosts off");
        } else if (verb == "display") {
            const auto w = words.size() == 4 ? Number(words[2]) : std::nullopt;
            const auto h = words.size() == 4 ? Number(words[3]) : std::nullopt;
            if (w && h && *w >= 1.0 && *h >= 1.0 && *w <= 65536.0 && *h <= 65536.0) replay._display = Vec2{static_cast<float>(*w), static_cast<float>(*h)};
            else bad("display WIDTH HEIGHT, from 1 to 65536 pixels");
        } else if (verb == "frame") {
            const auto dt = words.size() == 3 ? Number(words[2]) : std::nullopt;
            if (dt && *dt >= kMinFrameSeconds && *dt <= 1.0) replay._frames.push_back({number, *time, static_cast<float>(*dt)});
            else bad("frame SECONDS, from 0.00001 to 1");
            begun = true;
        } else {
            const auto frames = words.size() == 3 ? Number(words[2]) : std::nullopt;
            // Whole counts up to 2^53 convert exactly; beyond that the cast to long is undefined.
            if (frames && *frames >= 0.0 && *frames <= 0x1p53 && *frames == std::floor(*frames))
                replay._endFrames = static_cast<long>(*frames);
            else bad("end FRAMES, a whole number from 0 to 2^53");
        }
        if (replay._stopLine) break;
    }
    // Also reached by a file of blank lines and comments, which counts as a plain script.
    if (!isRecording) return std::nullopt;
    if (!replay._stopLine && !replay._endFrames)
        replay.Stop(replay._lineCount + 1, "the recording is cut short: it ends without its end line");
    // A count the run's time cannot hold would replay for ever: the file is refused whole.
    if (!replay._stopLine && !replay.EndFits(lastTime)) {
        error = fileName + ":" + std::to_string(replay._lineCount) + ": end " + std::to_string(*replay._endFrames) +
                " frames do not fit the " + std::to_string(lastTime) + " s its lines span";
        return std::nullopt;
    }
    return replay;
}

// Frames last from kMinFrameSeconds to a second, or as long as the frame lines say: the end
// line's count must be one the run's time could hold, and its time one the frames could reach.
bool Replay::EndFits(double endTime) const {
    // With frame lines, both bounds start at the far end and the loop narrows them to the recorded
    // lengths. For one length of 1/60 s, an end at 12.5 s and 750 frames, the count may be up to
    // about 752 and the time up to about 12.53 s, so it fits; 1000 frames would not. _endFrames
    // must be set before the call.
    double shortest = _frames.empty() ? kMinFrameSeconds : 1.0;
    double longest = _frames.empty() ? 1.0 : 0.0;
    for (const FrameTimeLine& f : _frames) {
        shortest = std::min(shortest, static_cast<double>(f.seconds));
        longest = std::max(longest, static_cast<double>(f.seconds));
    }
    const auto frames = static_cast<double>(*_endFrames);
    return frames <= endTime / shortest + 2.0 && endTime <= (frames + 2.0) * longest;
}

// May be called again with an earlier line, as Script does, so the time and message are worked out
// afresh each time.
void Replay::Stop(int line, const std::string& why) {
    _stopLine = line;
    _problem = _fileName + ":" + std::to_string(line) + ": " + why + "; the replay stops there";
    // The last line read before it still takes effect.
    _stopAfter = 0.0;
    for (const Line& c : _commands)
        if (c.number < line) _stopAfter = std::max(_stopAfter, c.time);
    for (const FrameTimeLine& f : _frames)
        if (f.number < line) _stopAfter = std::max(_stopAfter, f.time);
    // FrameTime does not look at _stopLine, so frame lines from the stop on have to go. Commands
    // can stay, because Script skips them by number.
    std::erase_if(_frames, [&](const FrameTimeLine& f) { return f.number >= line; });
}

// Can move the stop to an earlier line, so problem() and Over give their final answers only after
// this has run.
std::optional<InputScript> Replay::Script(Engine& engine) {
    // Each command line is checked by the scripted-input reader itself, so the replay stops at
    // the first one it would refuse rather than refusing the whole file.
    std::vector<ScriptCommand> read;
    for (const Line& c : _commands) {
        if (_stopLine && c.number >= _stopLine) break;
        std::string error;
        auto line = InputScript::ParseCommands(c.text, _fileName, error);
        if (!line) {
            const std::string prefix = _fileName + ":1: ";
            Stop(c.number, error.starts_with(prefix) ? error.substr(prefix.size()) : error);
            break;
        }
        // One line may give several commands. They carry the line's number in the file, which Stop
        // needs below if one is out of turn.
        for (ScriptCommand& command : *line) read.push_back({command.time, c.number, std::move(command.words)});
    }
    // Then together: a recording's lines run in the order they are written.
    std::string why;
    if (const ScriptCommand* late = InputScript::FirstOutOfTurn(read, why)) Stop(late->line, why);
    std::string text;
    int written = 0;
    for (const Line& c : _commands) {
        // Tested again because the check of the order may just have moved the stop.
        if (_stopLine && c.number >= _stopLine) break;
        // Blank lines keep the line numbers of the file in the reader's messages.
        for (; written < c.number - 1; ++written) text += '\n';
        text += c.text + '\n';
        ++written;
    }
    std::string error;
    return InputScript::Parse(text, _fileName, engine, error);
}

// Moves forward only, so it must be called with times that do not go back. When several lines are
// due at once, the last wins; before the first, `otherwise` is used. Stamps are rounded down, so a
// line stamped 1.233333 is already due in a frame that starts at 1.2333339.
float Replay::FrameTime(const Time& time, float otherwise) {
    const double now = time.realtimeSinceStartup();
    while (_nextFrame < _frames.size() && _frames[_nextFrame].time <= now + 1e-9) {
        _frameTime = _frames[_nextFrame++].seconds;
        _hasFrameTime = true;
    }
    return _hasFrameTime ? _frameTime : otherwise;
}

// A stop goes by time, a complete recording by its frame count. Read leaves one of the two set.
bool Replay::Over(const Time& time) const {
    if (_stopLine) return time.realtimeSinceStartup() > _stopAfter + 1e-9;
    return _endFrames && time.frameCount() >= *_endFrames;
}

// --- RunRecording

RunRecording::~RunRecording() {
    if (_scratch.empty()) return;
    std::error_code ignored;
    // Removes the whole directory, with whatever the store put beside its file. The error_code
    // form is used because a destructor must not throw.
    std::filesystem::remove_all(_scratch.parent_path(), ignored);
}

bool RunRecording::Open(const std::filesystem::path& inputFile, std::string& error) {
    if (inputFile.empty()) return true;
    std::string text;
    if (!ReadSmallFile(inputFile, InputScript::kMaxBytes, text, error)) {
        // Cleared because the result is true; LoadScript tries the file again and reports the
        // failure.
        error.clear();
        return true;  // the script loader says so
    }
    _replay = Replay::Read(text, inputFile.string(), error);
    // Pass `error` in empty: the result is read from it. A plain script leaves it so and counts as
    // success with no replay.
    return error.empty();
}

std::filesystem::path RunRecording::ScratchStore() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto dir = std::filesystem::temp_directory_path() / ("kelvaro-replay-" + std::to_string(stamp));
    // The file must sit in a directory of its own, because the destructor removes its parent.
    // Placed directly in the temporary directory, it would take that along. Nothing is created
    // here, only the path is made.
    _scratch = dir / "prefs.db";
    return _scratch;
}

// The stored values come after the ghosts, so they have the last word on anything both touch. A
// value that cannot be parsed is left out with a warning and the rest still apply, unlike a bad
// line in the file, which stops the replay.
void RunRecording::ApplyStart(PreferenceStore& prefs, Log& log) const {
    if (!_replay) return;
    GhostStore ghosts(prefs, log);
    for (const GhostStore::Record& g : _replay->ghosts()) ghosts.Save(g);
    if (!_replay->ghostsShown()) ghosts.SetEnabled(false);
    for (const std::string& assignment : _replay->prefs()) {
        std::string error;
        if (const std::optional<PrefAssignment> set = ParsePrefAssignment(assignment, &error)) set->ApplyTo(prefs);
        else log.Warning("The recording's stored value is left out: " + error);
    }
}

std::optional<InputScript> RunRecording::LoadScript(const std::filesystem::path& file, Engine& engine, std::string& error) {
    if (!_replay) return InputScript::Load(file, engine, error);
    // Open has already read the recording, so `file` matters only for a plain script.
    return _replay->Script(engine);
}

bool RunRecording::Record(Engine& engine, const std::filesystem::path& file, const std::string& firstScene,
                          std::string& error) {
    // Tried out before the engine is given it, so a file that cannot be created leaves the engine
    // unchanged.
    auto recorder = std::make_unique<Recorder>(engine, file);
    if (!recorder->ok()) {
        error = file.string() + ": cannot write the recording";
        return false;
    }
    // Taken before the move; afterwards the engine owns the recorder and this pointer is good only
    // while the engine keeps it.
    _recorder = recorder.get();
    engine.AddSubsystem(std::move(recorder));
    Input* input = engine.subsystem<Input>();
    // Written before the observers are set, so no event can get ahead of the head of the file.
    _recorder->Begin(firstScene, engine.prefs(), input ? input->windowSize() : Input::kDefaultWindowSize);
    // Both observers hold `this`, so this object has to outlive the input they listen to. The
    // InputScript must already be among the subsystems, or its commands are not recorded.
    if (input) input->SetFeedObserver([this, input](const SDL_Event& e) { _recorder->Feed(e, input->windowSize()); });
    if (auto* script = engine.subsystem<InputScript>())
        script->SetObserver([this](const ScriptCommand& command) { _recorder->Command(command); });
    return true;
}

float RunRecording::FrameTime(const Time& time, float realSeconds) {
    // The replay's length replaces the measured one before the recorder sees it, so recording a
    // replay writes the lengths the frames really have.
    if (_replay) realSeconds = _replay->FrameTime(time, realSeconds);
    if (_recorder) _recorder->Frame(realSeconds);
    return realSeconds;
}

void RunRecording::Finish() {
    if (_recorder) _recorder->Finish();
}

}  // namespace platform

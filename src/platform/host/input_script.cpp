/*
 * Reads a text of timed commands and plays them into the engine as real time passes. Load hands
 * the file's text to Parse, where ParseCommands splits, checks and sorts the lines and
 * FirstOutOfTurn then checks the touches against each other; one bad line refuses the whole
 * script. Poll runs what has fallen due, and Run acts on the engine or passes device input to
 * RunDevice. Those two convert words without testing them again, so a rule loosened in
 * CheckArguments must be handled there too. What depends on the scene, such as a missing object,
 * is found when the command runs and logged as a warning.
 */
#include "platform/host/input_script.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

#include "platform/base/application.h"
#include "platform/base/log.h"
#include "platform/host/pref_assignment.h"
#include "platform/input/input.h"
#include "platform/base/read_file.h"
#include "platform/runtime/wired_event.h"
#include "platform/ui/ui.h"
#include "platform/compat/charconv.h"

namespace platform {
namespace {

struct Arity {
    std::string_view name;
    // Both counts include the command word itself and are compared after JoinWords has merged
    // spaced names: "quit" alone is 1.
    std::size_t min;
    std::size_t max;
};
// A new command needs a row here and a branch in Run, where a verb not named falls through to the
// object lookup of "call" and "click".
constexpr Arity kCommands[] = {
    {"call", 4, 5},  {"click", 2, 2},   {"timescale", 2, 2}, {"pause", 2, 2},  {"quit", 1, 1},
    {"key", 3, 3},   {"axis", 3, 3},    {"pointer", 4, 4},   {"touch", 5, 5},  {"scroll", 2, 2},
    {"pad", 3, 5},   {"focus", 2, 2},   {"window", 3, 3},
    {"pref", 2, 2},
};
// More fingers than any screen tracks; the index becomes an int.
constexpr double kMaxFinger = 64.0;
// Faster than this the game cannot step (a frame would cover minutes).
constexpr double kMaxTimeScale = 100.0;
// SDL numbers pads from 0 as they connect; more than this would be a pad plugged in all day.
constexpr double kMaxPadId = 65536.0;

// Finite and within float range, since every value but a line's time ends up a float: a
// "nan" time would otherwise stop every later line, a "nan" axis would reach the car.
std::optional<double> ParseNumber(const std::string& text) {
    double value = 0.0;
    const auto [end, ec] = compat::FromChars(text.data(), text.data() + text.size(), value);
    // The whole word must be a number: "5s" stops at the "s" and is refused.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // Written as a negated <= because NaN fails every comparison and so lands here as well. "1e39"
    // fits a double but not a float, and is refused.
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max()))) return std::nullopt;
    return value;
}

// Only for words CheckArguments has accepted: the optional is dereferenced untested.
float Number(const std::string& text) { return static_cast<float>(*ParseNumber(text)); }

// Gamepad axes and buttons by SDL's names ("leftx", "triggerright", "a", "dpup").
SDL_GameControllerAxis PadAxis(const std::string& name) { return SDL_GameControllerGetAxisFromString(name.c_str()); }
SDL_GameControllerButton PadButton(const std::string& name) { return SDL_GameControllerGetButtonFromString(name.c_str()); }

bool IsOneOf(const std::string& word, std::initializer_list<std::string_view> choices) {
    return std::find(choices.begin(), choices.end(), word) != choices.end();
}

// Names may hold spaces ("left shift", "Mouse X"): joins parts [first, last) into one.
void JoinWords(std::vector<std::string>& parts, std::size_t first, std::size_t last) {
    // Also covers a line too short to have a word at `first`, since the arity is checked only
    // after joining.
    if (last <= first + 1) return;
    // With first 2 and last 4, {key, down, left, shift} becomes {key, down, left shift}. Several
    // spaces between unquoted words come out as one.
    for (std::size_t i = first + 1; i < last; ++i) parts[first] += " " + parts[i];
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(first) + 1, parts.begin() + static_cast<std::ptrdiff_t>(last));
}

// What is wrong with the arguments of a command of the right length, if anything.
std::optional<std::string> CheckArguments(const std::vector<std::string>& w) {
    // True when every word from `first` to the end is a number.
    auto numbers = [&](std::size_t first) {
        return std::all_of(w.begin() + static_cast<std::ptrdiff_t>(first), w.end(),
                           [](const std::string& x) { return ParseNumber(x).has_value(); });
    };
    const std::string& verb = w[0];
    if ((verb == "timescale" || verb == "scroll") && !numbers(1)) return "expected a number";
    // Dereferencing is fine here because the line above has already returned for a word that is
    // not a number.
    if (verb == "timescale" && !(*ParseNumber(w[1]) >= 0.0 && *ParseNumber(w[1]) <= kMaxTimeScale))
        return "expected a time scale from 0 to " + std::to_string(static_cast<int>(kMaxTimeScale));
    if (verb == "pause" && !IsOneOf(w[1], {"on", "off"})) return "expected on or off";
    if (verb == "pref" && !ParsePrefAssignment(w[1])) return "expected pref KEY=int:V|float:V|text:V";
    if (verb == "key" && !IsOneOf(w[1], {"down", "up"})) return "expected key down|up NAME";
    if (verb == "key" && SDL_GetKeyFromName(w[2].c_str()) == SDLK_UNKNOWN) return "no key is named '" + w[2] + "'";
    if (verb == "axis" && w[2] != "off" && !numbers(2)) return "expected axis NAME VALUE|off";
    if (verb == "axis" && !Input::HasAxis(w[1])) return "no input axis is named '" + w[1] + "'";
    if (verb == "pointer" && (!IsOneOf(w[1], {"down", "up", "move"}) || !numbers(2)))
        return "expected pointer down|up|move X Y";
    if (verb == "touch") {
        // A whole number from 0 to 63, which FirstOutOfTurn relies on to index its bitset.
        const auto finger = ParseNumber(w[2]);
        if (!IsOneOf(w[1], {"begin", "move", "end"}) || !finger || *finger < 0.0 || *finger >= kMaxFinger ||
            *finger != std::floor(*finger) || !numbers(3))
            return "expected touch begin|move|end FINGER X Y";
    }
    if (verb == "focus" && w[1] != "lost") return "expected focus lost";
    if (verb == "window") {
        const auto width = ParseNumber(w[1]), height = ParseNumber(w[2]);
        if (!width || !height || *width < 1.0 || *height < 1.0) return "expected window WIDTH HEIGHT";
    }
    if (verb == "pad") {
        const auto pad = ParseNumber(w[2]);
        const bool id = pad && *pad >= 0.0 && *pad == std::floor(*pad) && *pad < kMaxPadId;
        // The arity lets "pad" have 3 to 5 words, so each form tests the size before it reads w[3]
        // or w[4].
        const bool ok = w[1] == "removed"  ? id && w.size() == 3
                        : w[1] == "axis"   ? id && w.size() == 5 && PadAxis(w[3]) != SDL_CONTROLLER_AXIS_INVALID && numbers(4)
                        : w[1] == "button" ? id && w.size() == 5 && PadButton(w[3]) != SDL_CONTROLLER_BUTTON_INVALID &&
                                                 IsOneOf(w[4], {"down", "up"})
                                           : false;
        if (!ok) return "expected pad axis ID AXIS VALUE, pad button ID BUTTON down|up or pad removed ID";
    }
    return std::nullopt;
}

// Expects words that passed CheckArguments. The last branch takes any verb not named above it as a
// touch, so a device command added to Run's list needs its own branch here.
void RunDevice(Input& input, const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    if (verb == "key") {
        input.SetKey(w[2], w[1] == "down");
    } else if (verb == "axis") {
        // No value lets the axis go, while "axis NAME 0" holds it at zero.
        input.ForceAxis(w[1], w[2] == "off" ? std::nullopt : std::optional<float>(Number(w[2])));
    } else if (verb == "scroll") {
        input.Scroll({0.0f, Number(w[1])});
    } else if (verb == "focus") {
        input.LoseFocus();
    } else if (verb == "window") {
        input.SetWindowSize({Number(w[1]), Number(w[2])});
    } else if (verb == "pad") {
        const auto pad = static_cast<SDL_JoystickID>(*ParseNumber(w[2]));
        if (w[1] == "removed") input.RemovePad(pad);
        else if (w[1] == "axis") input.SetPadAxis(pad, PadAxis(w[3]), Number(w[4]));
        else input.SetPadButtonState(pad, PadButton(w[3]), w[4] == "down");
    } else if (verb == "pointer") {
        const Vec2 at{Number(w[2]), Number(w[3])};
        if (w[1] == "move") input.MovePointer(at);
        else input.SetMouseButton(0, w[1] == "down", at);
    } else {
        const TouchPhase phase = w[1] == "begin" ? TouchPhase::Began : w[1] == "end" ? TouchPhase::Ended : TouchPhase::Moved;
        input.SetTouch(static_cast<int>(Number(w[2])), phase, {Number(w[3]), Number(w[4])});
    }
}

}  // namespace

std::optional<InputScript> InputScript::Parse(const std::string& text, const std::string& fileName, Engine& engine,
                                              std::string& error) {
    std::optional<std::vector<ScriptCommand>> commands = ParseCommands(text, fileName, error);
    if (!commands) return std::nullopt;
    std::string why;
    // `late` points into `commands`, so the message is built before the vector is moved from.
    if (const ScriptCommand* late = FirstOutOfTurn(*commands, why)) {
        error = fileName + ":" + std::to_string(late->line) + ": " + why;
        return std::nullopt;
    }
    return InputScript(engine, fileName, std::move(*commands));
}

// Needs commands that are checked and in time order. With finger 0 beginning at 1 s, ending at 2 s
// and moving at 3 s, the third command is returned. A second "begin" for a finger already down is
// accepted.
const ScriptCommand* InputScript::FirstOutOfTurn(const std::vector<ScriptCommand>& commands, std::string& why) {
    std::bitset<static_cast<std::size_t>(kMaxFinger)> down;
    for (const ScriptCommand& c : commands) {
        if (c.words[0] != "touch") continue;
        // Fingers are compared as numbers, so "1" and "1.0" are the same one.
        const auto finger = static_cast<std::size_t>(*ParseNumber(c.words[2]));
        if (c.words[1] != "begin" && !down.test(finger)) {
            why = "touch finger " + c.words[2] + " never began";
            return &c;
        }
        // A begin or a move leaves the finger down; an end clears it, and it must begin again
        // before its next move.
        down.set(finger, c.words[1] != "end");
    }
    return nullptr;
}

std::optional<std::vector<ScriptCommand>> InputScript::ParseCommands(const std::string& text, const std::string& fileName,
                                                                     std::string& error) {
    std::vector<ScriptCommand> commands;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so that the number in a message matches the line in
    // the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::vector<std::string> parts;
        // Words in double quotes may hold spaces: call "/Main Camera" Camera ...
        for (std::string w; words >> std::quoted(w);) parts.push_back(w);
        if (parts.empty() || parts.front().starts_with('#')) continue;
        const auto time = ParseNumber(parts.front());
        auto fail = [&](const std::string& why) {
            error = fileName + ":" + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        if (!time || *time < 0.0) return fail("expected a time in seconds at the start of the line");
        // From here on the command word is parts[0], as CheckArguments and Run expect.
        parts.erase(parts.begin());
        if (parts.empty()) return fail("expected a command after the time");
        const auto* arity = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [&](const Arity& a) { return a.name == parts.front(); });
        if (arity == std::end(kCommands)) return fail("unknown command '" + parts.front() + "'");
        // The text argument of "call", a key's name, an axis's name and a text pref may hold spaces.
        if (parts.front() == "call") JoinWords(parts, 4, parts.size());
        // Joining comes before the count, or "key down left shift" would be refused for having
        // four words.
        if (parts.front() == "key") JoinWords(parts, 2, parts.size());
        if (parts.front() == "pref") JoinWords(parts, 1, parts.size());
        // The last word is the value and all between it and the verb is the name: {axis, Mouse, X,
        // 0.5} becomes {axis, Mouse X, 0.5}.
        if (parts.front() == "axis" && parts.size() > 3) JoinWords(parts, 1, parts.size() - 1);
        if (parts.size() < arity->min || parts.size() > arity->max)
            return fail("wrong number of arguments for '" + parts.front() + "'");
        if (auto problem = CheckArguments(parts)) return fail(*problem);
        // The line number is kept because sorting loses the file's order and later warnings still
        // name the line.
        commands.push_back({*time, number, std::move(parts)});
    }
    // Stable, so lines with the same time run in file order, such as a pointer move followed by a
    // press.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
    return commands;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, Engine& engine, std::string& error) {
    std::string text;
    if (!ReadSmallFile(file, kMaxBytes, text, error)) {
        // `error` already holds the reader's reason, which is kept at the end of the new message.
        error = file.string() + ": cannot use the input script: " + error;
        return std::nullopt;
    }
    return Parse(text, file.string(), engine, error);
}

void InputScript::Poll() {
    // Read once, so all commands due by this moment run in one call. The 1e-9 allows for rounding:
    // a command at 0.5 still runs when the clock says 0.4999999999.
    const double now = _engine->time().realtimeSinceStartup();
    while (_next < _commands.size() && _commands[_next].time <= now + 1e-9) Run(_commands[_next++]);
}

void InputScript::Warn(const ScriptCommand& command, const std::string& message) {
    _engine->log().Warning(_fileName + ":" + std::to_string(command.line) + ": " + message);
}

void InputScript::Run(const ScriptCommand& command) {
    // The observer also sees commands that end in a warning below.
    if (_observer) _observer(command);
    const auto& w = command.words;
    const std::string& verb = w[0];
    if (verb == "quit") {
        _engine->app().Quit();
    } else if (verb == "timescale") {
        _engine->time().SetTimeScale(static_cast<float>(*ParseNumber(w[1])));
    } else if (verb == "pref") {
        // Parsed a second time from the same word, so the result is known to be there.
        const PrefAssignment set = *ParsePrefAssignment(w[1]);
        set.ApplyTo(_engine->prefs());
        // Said once the value is on disk, so a run killed later knows what it must find.
        _engine->trace().Event(_engine->time(), "pref-set " + set.key);
    } else if (verb == "pause") {
        const bool paused = w[1] == "on";
        // Broadcasts changes only: a second "pause on" does nothing, nor does a "pause off" at the
        // start, as _paused begins false.
        if (paused != _paused) _engine->BroadcastPause(paused);
        _paused = paused;
    } else if (IsOneOf(verb, {"key", "axis", "pointer", "touch", "scroll", "focus", "window", "pad"})) {
        Input* input = _engine->subsystem<Input>();
        if (!input) return Warn(command, "no input devices to feed");
        RunDevice(*input, w);
    } else {
        Scene* scene = _engine->activeScene();
        GameObject* object = scene ? scene->FindByPath(w[1]) : nullptr;
        // The overlay is searched only for a path the active scene does not have, so the scene
        // wins when both have it.
        if (!object && _engine->overlayIfMade()) object = _engine->overlayIfMade()->FindByPath(w[1]);
        if (!object) return Warn(command, "no object at " + w[1]);
        if (verb == "click") {
            Button* button = object->GetComponent<Button>();
            if (!button) return Warn(command, w[1] + " has no Button");
            if (!button->Press()) Warn(command, w[1] + " did not take the click");
            return;
        }
        const TypeInfo* type = _engine->registry().Find(w[2]);
        if (!type) return Warn(command, "unknown component type " + w[2]);
        const OperationInfo* operation = type->FindOperation(w[3]);
        if (!operation) return Warn(command, type->name + " has no operation " + w[3]);
        Component* target = FindComponentOfType(*object, *type);
        if (!target) return Warn(command, w[1] + " has no " + type->name);
        std::vector<std::string> errors;
        // Both lookups give null, so an argument cannot name an object or a template of the scene.
        struct ArgContext final : ReadContext {
            using ReadContext::ReadContext;
            GameObject* ResolveObject(std::string_view) override { return nullptr; }
            TemplateRef ResolveTemplate(std::string_view) override { return nullptr; }
        } ctx(_fileName, errors, _engine->registry());
        OperationArg arg;
        if (w.size() > 4) {
            // Numbers and bools as JSON; anything else is text.
            Json value = Json::parse(w[4], nullptr, false);
            // The word "3" is read as a number for a numeric operation but stays the text "3" for
            // one that takes text. A word that is not JSON, such as hello, is passed on as a
            // string.
            if (value.is_discarded() || operation->arg == ArgKind::Text) value = w[4];
            arg = ReadOperationArg(operation->arg, &value, ctx);
        } else {
            // Without an ARG the reader gets null, and whatever it reports lands in `errors` like
            // any other bad argument.
            arg = ReadOperationArg(operation->arg, nullptr, ctx);
        }
        // Tested before the call, so an argument that was reported as bad never reaches the
        // component.
        if (!errors.empty()) return Warn(command, "bad argument: " + errors.front());
        operation->invoke(*target, arg);
    }
}

}  // namespace platform

/*
 * Turns a text of timed commands into a list sorted by time and runs each one once its time has
 * come. Parse checks the verb, the word count and the simple arguments, and the first bad line
 * refuses the whole script. Poll then walks the list with _next and passes due commands to Run.
 * Scene paths, component types and operations are looked up only at that moment, so a mistake
 * there logs a warning and the script goes on.
 */
#include "platform/app/input_script.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/app/application.h"
#include "platform/app/log.h"
#include "platform/runtime/wired_event.h"
#include "platform/ui/ui.h"

namespace platform {
namespace {

// min and max count the verb itself: "click" with 2 takes one argument.
struct Arity {
    std::string_view name;
    std::size_t min;
    std::size_t max;
};
constexpr Arity kCommands[] = {
    {"call", 4, 5}, {"click", 2, 2}, {"timescale", 2, 2}, {"pause", 2, 2}, {"quit", 1, 1},
};

// The whole word must be a number, so "1.5x" gives nothing. from_chars ignores the locale, so the
// decimal point is a dot everywhere.
std::optional<double> ParseNumber(const std::string& text) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(const std::string& text, const std::string& fileName, Engine& engine,
                                              std::string& error) {
    std::vector<ScriptCommand> commands;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string w; words >> w;) parts.push_back(w);
        // A # starts a comment only at the beginning of a line's first word; later in the line it
        // is part of an argument.
        if (parts.empty() || parts.front().front() == '#') continue;
        const auto time = ParseNumber(parts.front());
        auto fail = [&](const std::string& why) {
            error = fileName + ":" + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        if (!time || *time < 0.0) return fail("expected a time in seconds at the start of the line");
        // From here on the verb is word 0 and its arguments follow, the layout Run indexes into.
        parts.erase(parts.begin());
        if (parts.empty()) return fail("expected a command after the time");
        const auto* arity = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [&](const Arity& a) { return a.name == parts.front(); });
        if (arity == std::end(kCommands)) return fail("unknown command '" + parts.front() + "'");
        // A text argument of "call" may hold spaces: join the rest.
        if (parts.front() == "call" && parts.size() > 5) {
            // Words were split at white space, so a run of spaces or tabs comes back as one space.
            // In "call /Hud Label SetText Hello big world", word 4 becomes "Hello big world".
            for (std::size_t i = 5; i < parts.size(); ++i) parts[4] += " " + parts[i];
            parts.resize(5);
        }
        if (parts.size() < arity->min || parts.size() > arity->max)
            return fail("wrong number of arguments for '" + parts.front() + "'");
        // Run dereferences this number without a check, so it has to be proved here, after the
        // count has shown that parts[1] exists.
        if (parts.front() == "timescale" && !ParseNumber(parts[1])) return fail("expected a number");
        if (parts.front() == "pause" && parts[1] != "on" && parts[1] != "off") return fail("expected on or off");
        commands.push_back({*time, number, std::move(parts)});
    }
    // Stable, so commands with the same time run in the order of their lines.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
    return InputScript(engine, fileName, std::move(commands));
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, Engine& engine, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot open the input script";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string(), engine, error);
}

void InputScript::Poll() {
    // The clock is read once, and everything that came due since the last call runs now, in order.
    // The small margin absorbs rounding: a command at 2.0 runs when the clock says 1.9999999995.
    const double now = _engine->time().realtimeSinceStartup();
    while (_next < _commands.size() && _commands[_next].time <= now + 1e-9) Run(_commands[_next++]);
}

void InputScript::Warn(const ScriptCommand& command, const std::string& message) {
    _engine->log().Warning(_fileName + ":" + std::to_string(command.line) + ": " + message);
}

void InputScript::Run(const ScriptCommand& command) {
    const auto& w = command.words;
    const std::string& verb = w[0];
    if (verb == "quit") {
        _engine->app().Quit();
    } else if (verb == "timescale") {
        _engine->time().SetTimeScale(static_cast<float>(*ParseNumber(w[1])));
    } else if (verb == "pause") {
        const bool paused = w[1] == "on";
        // Broadcasts only changes, so a second "pause on" in a row does nothing.
        if (paused != _paused) _engine->BroadcastPause(paused);
        _paused = paused;
    } else {
        // Parse lets no other verbs through, so this is "click" or "call", and both name an object
        // in word 1. Having no active scene ends in the same warning as a wrong path.
        Scene* scene = _engine->activeScene();
        GameObject* object = scene ? scene->FindByPath(w[1]) : nullptr;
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
        // Collects the errors of reading one argument. References to objects and templates resolve
        // to null here.
        struct ArgContext final : ReadContext {
            using ReadContext::ReadContext;
            GameObject* ResolveObject(std::string_view) override { return nullptr; }
            TemplateRef ResolveTemplate(std::string_view) override { return nullptr; }
        } ctx(_fileName, errors, _engine->registry());
        OperationArg arg;
        if (w.size() > 4) {
            // Numbers and bools as JSON; anything else is text.
            Json value = Json::parse(w[4], nullptr, false);
            // Parsing without exceptions marks bad JSON as discarded, and the raw word is used
            // instead. An operation that takes text gets the word as written, so 12 reaches it as
            // "12" and not as a number.
            if (value.is_discarded() || operation->arg == ArgKind::Text) value = w[4];
            arg = ReadOperationArg(operation->arg, &value, ctx);
        } else {
            arg = ReadOperationArg(operation->arg, nullptr, ctx);
        }
        // One bad argument keeps the operation from being invoked at all; only the first error is
        // logged.
        if (!errors.empty()) return Warn(command, "bad argument: " + errors.front());
        operation->invoke(*target, arg);
    }
}

}  // namespace platform

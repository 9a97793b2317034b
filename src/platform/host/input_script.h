#pragma once
// Scripted input: one "TIME COMMAND..." a line, TIME in seconds of real time
// since start. Commands:
//   call OBJECT_PATH COMPONENT OPERATION [ARG]   invoke a bindable operation
//   click OBJECT_PATH                            press a UI button directly
//   timescale V | pause on|off | quit
//   pref KEY=int:V|float:V|text:V                store a preference (traced as "pref-set KEY")
// and, fed to Input as its devices would be (positions in window pixels, top-left origin):
//   key down|up NAME                             NAME as Input names keys ("left shift")
//   axis NAME VALUE | axis NAME off              hold an axis at VALUE, or let it go
//   pointer down|up|move X Y                     mouse button 0 and the pointer
//   touch begin|move|end FINGER X Y
//   scroll DY
//   pad axis ID AXIS VALUE | pad button ID BUTTON down|up | pad removed ID
//                                                gamepads by SDL's instance id and names
//   focus lost                                   the window lost the focus (keys let go)
//   window WIDTH HEIGHT                          the window's size in pixels
// Words in double quotes may hold spaces ("/Main Camera"). Blank lines and lines
// starting with '#' are skipped. Numbers are finite; a script holds at most kMaxBytes.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/engine.h"

namespace platform {

struct ScriptCommand {
    double time = 0.0;
    int line = 0;
    std::vector<std::string> words;
};

class InputScript : public Subsystem {
public:
    static constexpr std::size_t kMaxBytes = 4u << 20;

    // Refused with a message naming the file and line when a line is not a known command, or
    // cannot run where it does (see FirstOutOfTurn).
    static std::optional<InputScript> Parse(const std::string& text, const std::string& fileName, Engine& engine,
                                            std::string& error);
    // Each line on its own, ordered by time.
    static std::optional<std::vector<ScriptCommand>> ParseCommands(const std::string& text, const std::string& fileName,
                                                                   std::string& error);
    // The first of `commands` (ordered by time) that cannot run after those before it (a finger
    // that moves or lifts before it is down), with `why`; null when every one can.
    static const ScriptCommand* FirstOutOfTurn(const std::vector<ScriptCommand>& commands, std::string& why);
    static std::optional<InputScript> Load(const std::filesystem::path& file, Engine& engine, std::string& error);

    void Poll() override;
    // Sees each command just before it runs (the run's recorder).
    void SetObserver(std::function<void(const ScriptCommand&)> observer) { _observer = std::move(observer); }

private:
    InputScript(Engine& engine, std::string fileName, std::vector<ScriptCommand> commands)
        : _engine(&engine), _fileName(std::move(fileName)), _commands(std::move(commands)) {}
    void Run(const ScriptCommand& command);
    void Warn(const ScriptCommand& command, const std::string& message);

    Engine* _engine;
    std::string _fileName;
    std::vector<ScriptCommand> _commands;  // ordered by time
    std::size_t _next = 0;
    bool _paused = false;
    std::function<void(const ScriptCommand&)> _observer;
};

}  // namespace platform

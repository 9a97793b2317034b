/*
 * Builds an engine on a temporary directory, with its log kept in memory and a registry holding
 * the built-in components plus Recorder, and loads the Controls scene before the constructor
 * returns. A test then steps the engine with Frames and reads back what happened through the notes
 * of the scene's Recorder and the log text. A script that fails to parse or a scene that fails to
 * load is recorded as a test failure, while a path that finds no object throws.
 */
#pragma once
// A headless engine with Input among its subsystems and the UI fixture scene loaded
// (tests/fixtures/ui/scenes/Controls.json): frames run on demand, 1/60 s each.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/application.h"
#include "platform/host/input_script.h"
#include "platform/base/log.h"
#include "platform/builtins.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/engine.h"
#include "support/test_support.h"

namespace test {

// Writes down what the scene's bindings tell it.
class Recorder : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Recorder";
    // Registering Note as an operation is what lets a binding in the scene file call it by name.
    static void Reflect(platform::TypeBuilder<Recorder>& type) { type.Operation("Note", &Recorder::Note); }
    void Note(std::string note) { notes.push_back(std::move(note)); }
    std::vector<std::string> notes;
};

class UiRig {
public:
    // `script`: scripted input text, as --input takes it.
    explicit UiRig(const std::string& script = "")
        : _log(_logText),
          _prefs(platform::PreferenceStore::Open(_dir / "prefs.db", _log)),
          _app("com.kelvaro.test", false, _log),
          _engine(Registry(), FixturesDir() / "ui", platform::EngineServices{_log, _prefs, _app, _trace}) {
        // The engine owns the Input from here on; _input only borrows it.
        _input = &static_cast<platform::Input&>(_engine.AddSubsystem(std::make_unique<platform::Input>(_engine)));
        if (!script.empty()) {
            std::string error;
            auto parsed = platform::InputScript::Parse(script, "input.txt", _engine, error);
            EXPECT_TRUE(parsed) << error;
            // EXPECT_TRUE does not end the constructor, so a failed parse still gets here and must
            // not be dereferenced.
            if (parsed) _engine.AddSubsystem(std::make_unique<platform::InputScript>(std::move(*parsed)));
        }
        EXPECT_TRUE(_engine.LoadFirstScene("Controls")) << _logText.str();
    }

    platform::Engine& engine() { return _engine; }
    platform::Input& input() { return *_input; }
    platform::Scene& scene() { return *_engine.activeScene(); }
    std::string log() const { return _logText.str(); }
    std::vector<std::string>& notes() { return Object("/Recorder").GetComponent<Recorder>()->notes; }

    platform::GameObject& Object(const std::string& path) {
        platform::GameObject* object = scene().FindByPath(path);
        if (!object) throw std::runtime_error("no object " + path);
        return *object;
    }
    void Frames(int count = 1) {
        for (int i = 0; i < count; ++i) _engine.Step(1.0f / 60.0f);
    }

private:
    static const platform::ComponentRegistry& Registry() {
        // Built on first use and shared by the rigs of the process.
        static const platform::ComponentRegistry registry = [] {
            platform::ComponentRegistry r;
            platform::RegisterBuiltins(r);
            r.Add<Recorder>();
            return r;
        }();
        return registry;
    }

    // The order of these members matters, since they are initialised from top to bottom: _log
    // writes into _logText, _prefs opens a file in _dir, and _engine is handed the log, prefs, app
    // and trace. They are destroyed in reverse, so the engine goes before what it was given.
    TempDir _dir;
    std::ostringstream _logText;
    platform::Log _log;
    platform::PreferenceStore _prefs;
    platform::Application _app;
    platform::Trace _trace;
    platform::Engine _engine;
    platform::Input* _input = nullptr;
};

}  // namespace test

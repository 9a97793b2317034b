/*
 * Writes a tiny assets folder under the system's temporary directory, builds an engine over it and
 * deletes the folder on destruction. Construction loads no scene, so a caller can first add
 * subsystems through engine() and then call Start().
 */
#pragma once
// An engine for benchmarks: the engine's own components, an empty scene in a
// scratch assets folder, and quiet services.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/base/application.h"
#include "platform/base/log.h"
#include "platform/builtins.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/engine.h"

namespace bench {

class BenchEngine {
public:
    // The name must differ between instances alive together: "frame-bench" gives the folder
    // kelvaro-frame-bench, which the destructor deletes whole.
    explicit BenchEngine(const std::string& name)
        : _dir(std::filesystem::temp_directory_path() / ("kelvaro-" + name)) {
        std::filesystem::create_directories(_dir / "scenes");
        std::ofstream(_dir / "scenes" / "build.json") << R"({"scenes": ["Empty"]})";
        std::ofstream(_dir / "scenes" / "Empty.json") << R"({"objects": []})";
        platform::RegisterBuiltins(_registry);
        // Opened only now because prefs.db lies in the folder created above.
        _prefs = std::make_unique<platform::PreferenceStore>(platform::PreferenceStore::Open(_dir / "prefs.db", _log));
        _engine = std::make_unique<platform::Engine>(_registry, _dir, platform::EngineServices{_log, *_prefs, _app, _trace});
    }
    ~BenchEngine() {
        _engine.reset();
        // With an error code, remove_all reports a failed delete here instead of throwing out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    platform::Engine& engine() { return *_engine; }
    // Call once the subsystems are in.
    void Start() { _engine->LoadFirstScene("Empty"); }

private:
    // Declaration order matters: _log is built on _quiet and _app on _log.
    std::filesystem::path _dir;
    std::ostringstream _quiet;
    platform::Log _log{_quiet};
    platform::ComponentRegistry _registry;
    std::unique_ptr<platform::PreferenceStore> _prefs;
    platform::Application _app{"bench", false, _log};
    platform::Trace _trace;
    std::unique_ptr<platform::Engine> _engine;
};

}  // namespace bench

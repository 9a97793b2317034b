/*
 * Runs one game session from its options to an exit code. Run calls Boot, which assembles the
 * engine and its subsystems in a fixed order, then Frame until it returns false, then Finish,
 * which prints the requested reports. They share _parts, which is empty until Boot creates it, so
 * the accessors and Frame need a Boot that got that far. Failures are written to the error stream
 * and come back as false. CheckAssets stands apart: it needs no Host and builds an engine of its
 * own to try the scenes and templates on disk.
 */
#include "platform/host/host.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <ctime>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/ads/ad_service.h"
#include "platform/base/application.h"
#include "platform/host/asset_check.h"
#include "platform/host/input_script.h"
#include "platform/base/log.h"
#include "platform/base/memory_report.h"
#include "platform/host/recording.h"
#include "platform/host/state_hash.h"
#include "platform/host/pref_assignment.h"
#include "platform/host/real_time_delays.h"
#include "platform/audio/audio.h"
#include "platform/physics/components/physics_system.h"
#include "platform/input/input.h"
#include "platform/render/render_system.h"
#include "platform/prefs/ghost_store.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/scene_builder.h"
#include "platform/system/system.h"

namespace platform {

// Members are built in the order they are declared and destroyed in reverse. The log comes first
// because the store and the application take it, and the engine last because it is handed all four
// others. Moving a member would let one be used before it is built or after it is gone.
struct Host::Parts {
    Log log;
    PreferenceStore prefs;
    Application app;
    Trace trace;
    Engine engine;

    Parts(const HostOptions& o, const ComponentRegistry& registry, std::ostream& out, std::ostream& err,
          const std::filesystem::path& prefsFile)
        : log(out),
          prefs(PreferenceStore::Open(prefsFile, log)),
          app(o.appId, !o.headless, log),
          trace(o.trace ? &err : nullptr),
          engine(registry, o.assets, EngineServices{log, prefs, app, trace}) {
        app.SetSafeInsets(o.safeInsets);
    }
};

Host::Host(HostOptions options, const ComponentRegistry& registry, std::ostream& out, std::ostream& err)
    : _options(std::move(options)), _registry(&registry), _out(&out), _err(&err),
      _recording(std::make_unique<RunRecording>()) {}

// A recording ends with the run, however it ends.
Host::~Host() {
    // Without _parts there was no run to finish. This body runs before the members are destroyed,
    // so the engine still exists while the recording is closed.
    if (_parts) _recording->Finish();
}

namespace {

// The wall-clock delays and the ad network; false with a message on `err` when the choice is bad.
// A run that must repeat (fixed frame time, a recording or its replay) counts delays on the
// engine's real-time clock rather than the wall's.
bool AddAdvertising(Engine& engine, const HostOptions& options, bool repeatable, std::ostream& err) {
    // One reason is enough: a headless run that is not being recorded still gets the engine's
    // clock.
    const bool fixedClock = repeatable || options.headless || options.fixedStep;
    engine.AddSubsystem(std::make_unique<RealTimeDelays>(
        engine, fixedClock ? RealTimeDelays::Clock::Engine : RealTimeDelays::Clock::Wall));
    // An explicit settings file wins over the one in the assets folder.
    const std::filesystem::path settings =
        options.adSettings.empty() ? options.assets / "ads" / "settings.json" : options.adSettings;
    std::string error;
    auto service = ads::MakeAdService(engine, options.adNetwork, settings, error);
    if (!service) {
        err << error << '\n';
        return false;
    }
    engine.AddSubsystem(std::move(service));
    return true;
}

}  // namespace

// Both accessors dereference _parts unchecked, so they may be called only once Boot has created
// it.
Engine& Host::engine() { return _parts->engine; }
PreferenceStore& Host::prefs() { return _parts->prefs; }

// The order matters throughout: a replay's settings go into the options before Parts is built from
// them, preferences are set before the first subsystem is added, and the first scene loads once
// the subsystems are in. Each failure returns with _booted still false, which makes Finish answer
// 2.
bool Host::Boot() {
    std::string refused;
    if (!_recording->Open(_options.inputFile, refused)) {
        *_err << refused << '\n';
        return false;
    }
    if (const Replay* replay = _recording->replay()) {
        // A replay starts where the recorded run started, and never on the player's own store.
        if (_options.scene.empty()) _options.scene = replay->scene();
        // The recorded window size replaces the one in the options, while the scene and the store
        // are filled in only where the options leave them empty.
        if (const auto size = replay->display()) {
            _options.windowWidth = static_cast<int>(size->x);
            _options.windowHeight = static_cast<int>(size->y);
        }
        if (_options.prefsFile.empty()) _options.prefsFile = _recording->ScratchStore();
    }
    const std::filesystem::path prefsFile = _options.prefsFile.empty() ? PreferenceStore::DefaultPath() : _options.prefsFile;
    _parts = std::make_unique<Parts>(_options, *_registry, *_out, *_err, prefsFile);
    Engine& engine = _parts->engine;
    // Tested before anything is added, so no window opens for an engine that could not start.
    if (engine.fatalError()) {
        *_err << *engine.fatalError() << '\n';
        return false;
    }
    // The recorded start goes in first, so that --set-pref and then the ghosts option have the
    // last word on the keys they set.
    _recording->ApplyStart(_parts->prefs, _parts->log);
    // Assignments are applied in the order given, so the later of two for one key wins. A bad one
    // stops the boot after those before it have been applied.
    for (const std::string& assignment : _options.setPrefs) {
        std::string error;
        const std::optional<PrefAssignment> set = ParsePrefAssignment(assignment, &error);
        if (!set) {
            *_err << "--set-pref: " << error << '\n';
            return false;
        }
        set->ApplyTo(_parts->prefs);
    }
    // An unset option leaves the stored choice alone; only an explicit true or false is written.
    if (_options.ghosts) GhostStore(_parts->prefs, _parts->log).SetEnabled(*_options.ghosts);
    // Devices first: the window's events and scripts reach Input before its frame begins.
    try {
        DisplayOptions display;
        display.headless = _options.headless;
        display.countDraws = _options.stats;
        display.width = _options.windowWidth;
        display.height = _options.windowHeight;
        display.fullscreen = _options.fullscreen;
        // The cast down is valid because the reference is to the object made on this very line. A
        // constructor that throws ends in the handler below, which turns the exception into a
        // message and a failed boot.
        auto& renderer = static_cast<RenderSystem&>(engine.AddSubsystem(std::make_unique<RenderSystem>(engine, display)));
        for (const auto& [time, file] : _options.screenshots) renderer.RequestScreenshot(time, file);
    } catch (const std::exception& e) {
        *_err << "Cannot open the game window: " << e.what() << " (try --headless)\n";
        return false;
    }
    // This is the same file that _recording->Open was given at the top of Boot. Here it supplies
    // the input, and a file that cannot be read as a script ends the boot.
    if (!_options.inputFile.empty()) {
        std::string error;
        auto script = _recording->LoadScript(_options.inputFile, engine, error);
        if (!script) {
            *_err << error << '\n';
            return false;
        }
        engine.AddSubsystem(std::make_unique<InputScript>(std::move(*script)));
    }
    auto& sound = static_cast<audio::AudioDevice&>(engine.AddSubsystem(std::make_unique<audio::AudioDevice>(
        engine, _options.headless ? audio::OutputChoice::Silent : audio::OutputChoice::Speakers)));
    if (_options.audioLevels) sound.LogLevels();
    // Input is built with the window's size, so the renderer has to be among the subsystems by
    // now.
    const RenderSystem* display = engine.subsystem<RenderSystem>();
    engine.AddSubsystem(std::make_unique<Input>(engine, display->windowSize()));
    engine.AddSubsystem(std::make_unique<PhysicsSystem>());
    // Replaying and making a recording both count as repeatable, so the two runs measure delays on
    // the same clock.
    if (!AddAdvertising(engine, _options, _recording->replay() || !_options.recordFile.empty(), *_err)) return false;
    // The scene from the options comes first, then the head of the build list: with no option and
    // a list of "A", "B" this is "A". If the list is empty too, the name stays empty and
    // LoadFirstScene has to deal with it.
    const std::string first = !_options.scene.empty()             ? _options.scene
                              : engine.buildScenes().empty() ? std::string{}
                                                             : engine.buildScenes().front();
    // Recording starts before the first scene loads, which is why it is given the scene's name and
    // not a scene.
    if (!_options.recordFile.empty()) {
        std::string error;
        if (!_recording->Record(engine, _options.recordFile, first, error)) {
            *_err << error << '\n';
            return false;
        }
    }
    // The message is read straight from fatalError(), so LoadFirstScene must set it whenever it
    // returns false.
    if (!engine.LoadFirstScene(first)) {
        *_err << *engine.fatalError() << '\n';
        return false;
    }
    _booted = true;
    return true;
}

// Advances the game by one step and returns false when the run is over. The limits are tested
// before the step, so a limit of 0 frames runs nothing. A fatal error or a quit raised by the step
// itself is seen at the end, so no further frame follows it.
bool Host::Frame() {
    Engine& engine = _parts->engine;
    if (_parts->app.quitRequested()) return false;
    const Time& time = engine.time();
    if (_options.frames && time.frameCount() >= *_options.frames) return false;
    // Half a frame of slack, so "--seconds 3" at 1/60 s runs exactly 180 frames.
    if (_options.seconds && time.realtimeSinceStartup() + _options.fixedDt * 0.5 >= *_options.seconds) return false;
    // Over() may be true only while a replay is open, since replay() is dereferenced here. A
    // replay with a problem quits with 1, which exitCode() passes on when the engine has no fatal
    // error of its own.
    if (_recording->Over(time)) {
        if (const std::string& problem = _recording->replay()->problem(); !problem.empty()) {
            *_err << problem << '\n';
            _parts->app.Quit(1);
        }
        return false;
    }
    // Both clocks are read again after the step, so a sample also covers the state hash, the
    // opening of devices and the release of memory when these fall in the same frame.
    const auto started = std::chrono::steady_clock::now();
    const std::clock_t cpuStarted = std::clock();
    if (_options.headless || _options.fixedStep) {
        // The recording has the last word on the step's length: the engine gets what FrameTime
        // returns, not the value offered to it.
        engine.Step(_recording->FrameTime(time, static_cast<float>(_options.fixedDt)));
    } else {
        // Real time, paced to the fixed rate until a window's vsync does the pacing.
        using Clock = std::chrono::steady_clock;
        const auto now = Clock::now();
        // The first frame has no predecessor, so one is assumed a fixed step earlier. At 1/60 s
        // the elapsed time comes out as about 0.0167 s instead of the whole time since the clock's
        // epoch.
        if (_lastFrame == Clock::time_point{}) _lastFrame = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_options.fixedDt));
        const double elapsed = std::chrono::duration<double>(now - _lastFrame).count();
        _lastFrame = now;
        // The cap keeps a stall from becoming one huge step. After a pause of 2 s the step offered
        // is 0.1 s, and the other 1.9 s are not made up later because _lastFrame has already moved
        // on.
        engine.Step(_recording->FrameTime(time, static_cast<float>(std::min(elapsed, 0.1))));
    }
    TraceStateHash(engine, _options.traceHashEvery);
    if (!_devicesOpened) OpenSlowDevices();
    // A scene's first frame is drawn: what building it and dropping the one before freed goes
    // back to the system (under a millisecond).
    if (const Scene* shown = engine.activeScene(); shown != _sceneShown) {
        // Only the address is kept, to notice a change. The scene it points to may since have been
        // destroyed, so _sceneShown must not be dereferenced.
        _sceneShown = shown;
        sys::ReleaseFreedMemory();
    }
    if (_options.stats) {
        // The whole process's CPU time: the driver's threads (llvmpipe draws on several) and the
        // sound thread count too, which the wall time of a loaded machine would blur.
        const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStarted) / CLOCKS_PER_SEC;
        const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const render::Stats drawn = engine.subsystem<RenderSystem>()->lastStats();
        // The values fill FrameSample by position, so their order must follow its fields; swapping
        // drawn and culled here would swap the two averages in PrintStats. One sample is kept per
        // frame until the run ends.
        _samples.push_back({cpuMs, wallMs, drawn.drawCalls, drawn.triangles, drawn.drawn, drawn.culled, drawn.occluded,
                            drawn.shadowDrawn, drawn.shadowCulled});
    }
    // This comes after the sample is stored, so the frame that failed is still counted in the
    // statistics.
    if (engine.fatalError()) {
        *_err << *engine.fatalError() << '\n';
        return false;
    }
    return !_parts->app.quitRequested();
}

// Sound and gamepads wait for the first frame: the boot scene shows without their start-up.
// The sound device opens on its own thread, after the gamepads, so no frame of the splash waits
// for it (a frame longer than the clock's step loses game time).
void Host::OpenSlowDevices() {
    // Set before anything is tried, so a failure is not repeated every frame. Without a window the
    // gamepads are left out, but OpenSpeakers is called even in a headless run, on a device that
    // was built as Silent.
    _devicesOpened = true;
    Engine& engine = _parts->engine;
    if (engine.subsystem<RenderSystem>()->hasWindow()) {
        if (const auto pads = engine.subsystem<Input>()->EnableGamepads(); !pads)
            engine.log().Warning("Gamepads are unavailable: " + pads.error());
    }
    if (auto* audio = engine.subsystem<audio::AudioDevice>()) audio->OpenSpeakers();
}

// Gives 2 when the engine was never made or has failed, and the application's own code otherwise.
// A boot stopped by a bad --set-pref leaves _parts in place without a fatal error, so this alone
// would not show it; Run and Finish return 2 themselves in that case.
int Host::exitCode() const {
    if (!_parts) return 2;
    if (_parts->engine.fatalError()) return 2;
    return _parts->app.exitCode();
}

// Finish is reached after each completed boot, whatever made Frame return false, so the reports
// are printed for a run that broke off too.
int Host::Run() {
    if (!Boot()) return 2;
    while (Frame()) {
    }
    return Finish();
}

// The reports read the engine, the store and the samples, so this has to run while _parts is
// alive. They are written in a fixed order: scene, preferences, statistics, memory.
int Host::Finish() {
    if (!_booted) return 2;
    if (_options.dumpScene) DumpScene(*_out);
    if (_options.dumpPrefs) DumpPrefs(*_out);
    if (_options.stats) PrintStats(*_out);
    if (_options.memory) PrintMemory(*_out);
    return exitCode();
}

void Host::PrintStats(std::ostream& out) const {
    // No samples means no line, which also keeps the averages from dividing by zero and p99 from
    // indexing an empty list.
    if (_samples.empty()) return;
    // Only the two times are kept as lists, because a percentile needs the sorted values; the
    // other figures need just a sum or a maximum.
    std::vector<double> cpu, wall;
    double sum = 0.0, wallSum = 0.0, draws = 0.0, triangles = 0.0, drawn = 0.0, culled = 0.0, occluded = 0.0, shadowDrawn = 0.0, shadowCulled = 0.0;
    int maxDraws = 0;
    for (const FrameSample& s : _samples) {
        cpu.push_back(s.cpuMs);
        wall.push_back(s.wallMs);
        sum += s.cpuMs;
        wallSum += s.wallMs;
        draws += s.drawCalls;
        triangles += static_cast<double>(s.triangles);
        drawn += s.drawn;
        culled += s.culled;
        occluded += s.occluded;
        shadowDrawn += s.shadowDrawn;
        shadowCulled += s.shadowCulled;
        maxDraws = std::max(maxDraws, s.drawCalls);
    }
    const double n = static_cast<double>(_samples.size());
    // Picks the value at the 99 percent rank. For 180 frames ceil(178.2) is 179, so index 178, the
    // second largest, is taken; a single frame gives index 0. The list is sorted in place, which
    // is fine as the order of frames no longer matters.
    const auto p99 = [n](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * n)) - 1)];
    };
    // snprintf cuts the text at this size, and the newline at the end would be the first thing
    // lost, so the buffer has to grow with the fields.
    char line[384];
    std::snprintf(line, sizeof line,
                  "stats: frames=%zu cpu_ms_mean=%.3f cpu_ms_p99=%.3f wall_ms_mean=%.3f wall_ms_p99=%.3f draw_calls_mean=%.1f draw_calls_max=%d "
                  "triangles_mean=%.0f objects_drawn_mean=%.1f objects_culled_mean=%.1f objects_occluded_mean=%.1f "
                  "shadow_drawn_mean=%.1f shadow_culled_mean=%.1f\n",
                  _samples.size(), sum / n, p99(cpu), wallSum / n, p99(wall), draws / n, maxDraws, triangles / n, drawn / n, culled / n, occluded / n,
                  shadowDrawn / n, shadowCulled / n);
    out << line;
}

void Host::PrintMemory(std::ostream& out) const {
    // Bytes to units of 1024 * 1024: 3145728 prints as 3.0.
    const auto mib = [](std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); };
    char line[384];
    // Where the process figures cannot be read this line is left out, and the one about the
    // engine's own resources is still printed.
    if (const auto process = ReadProcessMemory()) {
        std::snprintf(line, sizeof line,
                      "memory: resident_mib=%.1f gl_driver_mib=%.1f own_mib=%.1f heap_mib=%.1f anonymous_mib=%.1f "
                      "files_mib=%.1f malloc_in_use_mib=%.1f malloc_free_mib=%.1f\n",
                      mib(process->resident), mib(process->glDriver), mib(process->own()), mib(process->heap),
                      mib(process->anonymous), mib(process->files), mib(process->mallocInUse),
                      mib(process->mallocFree));
        out << line;
    }
    // The renderer is dereferenced unchecked; Finish calls this only after a full boot, which has
    // added one.
    const RenderSystem::MemoryUse render = _parts->engine.subsystem<RenderSystem>()->memory();
    audio::AudioDevice* audio = _parts->engine.subsystem<audio::AudioDevice>();
    std::snprintf(line, sizeof line,
                  "memory: textures_mib=%.1f meshes_mib=%.1f render_targets_mib=%.1f fonts_mib=%.1f "
                  "audio_clips_mib=%.1f\n",
                  mib(render.device.textures), mib(render.device.meshes), mib(render.device.targets), mib(render.fonts),
                  mib(audio ? audio->clips().Bytes() : 0));
    out << line;
}

void Host::DumpPrefs(std::ostream& out) const {
    for (const auto& e : _parts->prefs.Entries()) {
        // Anything that is neither Int nor Float is printed as text, so a new type in the store
        // needs its own case here.
        const char* type = e.type == PreferenceStore::Type::Int     ? "int"
                           : e.type == PreferenceStore::Type::Float ? "float"
                                                                    : "text";
        out << e.key << '\t' << type << '\t' << e.value << '\n';
    }
}

// Writes the active scene as a single line of JSON. With no scene the line is still printed, with
// an empty name and an empty list, so a reader can count on finding it.
void Host::DumpScene(std::ostream& out) const {
    const Scene* scene = _parts->engine.activeScene();
    Json objects = Json::array();
    if (scene)
        scene->Visit([&](GameObject& o) {
            Json components = Json::array();
            for (const auto& c : o.components()) {
                Json entry = Json::object();
                const TypeInfo* type = _registry->TypeOf(*c);
                // A component the registry does not know is listed as "?" with its enabled flag,
                // and without fields.
                entry["type"] = type ? type->name : "?";
                entry["enabled"] = c->enabled();
                // Fields share one JSON object with "type" and "enabled", so a field with either
                // name would overwrite that entry.
                if (type)
                    for (const FieldInfo& f : type->fields) entry[f.name] = f.write(*c);
                components.push_back(std::move(entry));
            }
            const Vec3 p = o.transform().position();
            const Quat r = o.transform().rotation();
            const Vec3 s = o.transform().lossyScale();
            // nlohmann turns a braced list into an object when every element is a pair that starts
            // with a string, and into an array otherwise. So the outer list becomes an object, and
            // the position an array of three numbers.
            objects.push_back({{"path", o.Path()},
                               {"active", o.activeSelf()},
                               {"activeInHierarchy", o.activeInHierarchy()},
                               {"tag", o.tag()},
                               {"position", {p.x, p.y, p.z}},
                               {"rotation", {r.x, r.y, r.z, r.w}},
                               {"scale", {s.x, s.y, s.z}},
                               {"components", std::move(components)}});
            return true;
        });
    out << Json{{"scene", scene ? scene->name() : ""}, {"objects", std::move(objects)}}.dump() << '\n';
}

// Prints the distinct problems, then the warnings, and returns the number of problems only, so 0
// can come with warnings on the output. Scenes are checked first, then templates, and one that
// cannot be built is skipped without stopping the rest.
int CheckAssets(const std::filesystem::path& assets, const ComponentRegistry& registry, std::ostream& out) {
    // A throwaway engine: checking must not touch the player's store.
    std::ostringstream quiet;
    Log log(quiet);
    // The clock's tick count goes into the folder name to keep separate runs apart.
    const auto scratch = std::filesystem::temp_directory_path() /
                         ("kelvaro-check-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    {
        // The engine and the store live in this inner block so that they are destroyed, and the
        // store's file is let go, before the folder is removed below.
        PreferenceStore prefs = PreferenceStore::Open(scratch / "prefs.db", log);
        Application app("check", false, log);
        Trace trace;
        Engine engine(registry, assets, EngineServices{log, prefs, app, trace});
        if (engine.fatalError()) problems.push_back(*engine.fatalError());
        // With an error code, a folder that cannot be opened gives an empty loop instead of an
        // exception.
        std::error_code ec;
        for (const std::string& name : engine.buildScenes())
            if (!std::filesystem::exists(assets / "scenes" / (name + ".json")))
                problems.push_back((assets / "scenes" / (name + ".json")).string() + ": /: a scene of the build list has no file");
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(assets / "scenes", ec))
            if (entry.path().extension() == ".json" && entry.path().stem() != "build") files.push_back(entry.path());
        // Directories are listed in no particular order; sorting makes the report come out the
        // same each time.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const std::unique_ptr<Scene> scene = engine.BuildScene(file.stem().string(), problems);
            if (!scene) continue;
            CheckSceneAssets(*scene, file.string(), assets, registry, problems);
            std::vector<std::string> found;
            // What these checks find goes to the warnings, so it never raises the returned count.
            for (const SceneCheck& check : registry.sceneChecks()) check(*scene, found);
            for (const std::string& w : found) warnings.push_back(file.string() + ": warning: " + w);
        }
        files.clear();
        const std::filesystem::path templates = assets / "templates";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(templates, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            // The name is the path below the templates folder without its extension, with forward
            // slashes on every platform: "a/b.json" becomes "a/b".
            std::string name = std::filesystem::relative(file, templates).replace_extension().generic_string();
            const TemplateRef found = engine.templates().Get(name, problems);
            if (!found) continue;
            // Built once more, to try what its objects name.
            Scene scratchScene(engine, "template check", -1);
            // Get was already given the problem list for this template, so the errors of the
            // second build are dropped.
            std::vector<std::string> ignoredErrors;
            BuildObjects({found->root(), file.string(), "/object", scratchScene, nullptr}, registry, engine.templates(),
                         ignoredErrors);
            CheckSceneAssets(scratchScene, file.string(), assets, registry, problems);
        }
    }
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // cost the caller the report.
    std::filesystem::remove_all(scratch, ignored);
    // A broken template is reported once, however many files use it.
    std::vector<std::string> unique;
    // A linear search keeps the problems in the order they were found, which a sorted set would
    // not.
    for (const std::string& p : problems)
        if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
    for (const std::string& p : unique) out << p << '\n';
    for (const std::string& w : warnings) out << w << '\n';
    return static_cast<int>(unique.size());
}

}  // namespace platform

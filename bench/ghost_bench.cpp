// What a ghost costs a frame. Its own step (the stored path's pose blended and set, the player's
// path kept) beside the level's step it rides on; and a whole headless frame of career level 1
// with a ghost driving beside the car, beside the same frame with no ghost stored (with the draw
// list built too, as --stats and pictures do).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "game/ghost_path.h"
#include "game_modules.h"
#include "platform/host/host.h"
#include "platform/base/log.h"
#include "platform/prefs/ghost_store.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/wired_event.h"

namespace {

// Level 1's car on its first frame, a ghost stored (or not) for the level.
class CareerRun {
public:
    explicit CareerRun(bool ghost, bool drawn)
        : _prefs(std::filesystem::temp_directory_path() / "kelvaro-ghost-bench-prefs.db") {
        std::filesystem::remove(_prefs);
        if (ghost) StoreGhost();
        Kelvaro::RegisterAllComponents(_registry);
        platform::HostOptions options;
        options.headless = true;
        options.scene = "City";
        options.assets = KELVARO_ASSETS_DIR;
        options.prefsFile = _prefs;
        options.stats = drawn;
        options.setPrefs = {"CurrentScene=text:Levels", "LevelID=int:0"};
        _host = std::make_unique<platform::Host>(options, _registry, _out, _out);
        if (!_host->Boot()) throw std::runtime_error("cannot boot: " + _out.str());
        for (int i = 0; i < 60; ++i) _host->Frame();  // loading, first-frame steps, the car settles
    }
    ~CareerRun() {
        _host.reset();
        std::filesystem::remove(_prefs);
    }
    void Frame() { _host->Frame(); }
    platform::Component& Component(const std::string& path, const std::string& type) {
        platform::GameObject* object = _host->engine().activeScene()->FindByPath(path);
        const platform::TypeInfo* info = _registry.Find(type);
        platform::Component* found = object && info ? platform::FindComponentOfType(*object, *info) : nullptr;
        if (!found) throw std::runtime_error("no " + type + " at " + path);
        return *found;
    }

private:
    // A ghost that weaves down the street for the level's whole time.
    void StoreGhost() {
        platform::Log log(_out);
        auto prefs = platform::PreferenceStore::Open(_prefs, log);
        Kelvaro::Game::GhostPath path;
        for (int i = 0; i < 50 * 60; ++i) {
            const float t = static_cast<float>(i) / 50.0f;
            path.poses.push_back({{2.0f * std::sin(t), 0.0f, 17.0f + 1.5f * t},
                                  glm::angleAxis(0.3f * std::cos(t), platform::Vec3{0.0f, 1.0f, 0.0f})});
        }
        platform::GhostStore(prefs, log).Save({0, 60.0, path.Encode()});
    }

    std::filesystem::path _prefs;
    platform::ComponentRegistry _registry;
    std::ostringstream _out;
    std::unique_ptr<platform::Host> _host;
};

// The level's step moves its clock on a frame; the ghost's step follows it. Argument: with the
// ghost's step (1) or the level's alone.
void BM_GhostStep(benchmark::State& state) {
    CareerRun run(true, false);
    platform::Component& level = run.Component("/Career/Level1", "ParkingLogic");
    platform::Component& ghost = run.Component("/Ghost", "Kelvaro::Game::GhostCar");
    const bool withGhost = state.range(0) != 0;
    for (auto _ : state) {
        level.Update();
        if (withGhost) ghost.Update();
    }
}

BENCHMARK(BM_GhostStep)->ArgName("ghost")->Arg(0)->Arg(1)->Iterations(1200)->Repetitions(5)->ReportAggregatesOnly(true);

// Arguments: a ghost stored (1) or not, the draw list built (1) or not. A fixed count of
// frames keeps every one inside the level's time limit.
void BM_CareerFrame(benchmark::State& state) {
    CareerRun run(state.range(0) != 0, state.range(1) != 0);
    for (auto _ : state) run.Frame();
}

BENCHMARK(BM_CareerFrame)
    ->ArgNames({"ghost", "drawn"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

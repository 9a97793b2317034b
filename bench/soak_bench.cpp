// Soak: garage, a career level, the garage, free driving and back, many cycles headless.
// Each cycle ends in the garage, where the heap in use, the scene's objects and the static
// channels' listeners are measured: they must come back to the same figures every cycle.
// Run: build/bench/soak_bench --benchmark_counters_tabular=true (SOAK_CYCLES=N for more).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "core/events.h"
#include "game_modules.h"
#include "platform/host/host.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/wired_event.h"

namespace {

// Every static channel of the catalogue (core/events.h).
std::size_t ChannelListeners() {
    // The list is kept by hand: a channel that is not named here does not count, and listeners
    // left on it would not show in the figures.
    std::size_t total = 0;
    // The channels can differ in type, so they come as a parameter pack, and the fold over the
    // comma adds up their counts one after another.
    const auto add = [&](const auto&... channels) { ((total += channels->ListenerCount()), ...); };
    add(
        &SceneEvents::OnLoadLevels,
        &SceneEvents::OnLoadGarage,
        &SceneEvents::OnLoadCity,
        &SceneEvents::OnAllowSceneActivation,
        &Kelvaro::Menu::MenuUIEvents::OnStarChanged,
        &Kelvaro::Menu::MenuUIEvents::OnTypeOfRaceButtonClicked,
        &Kelvaro::Menu::MenuUIEvents::OnCancelTypeOfRaceButtonClicked,
        &Kelvaro::Menu::MenuUIEvents::OnChoosingSpecialCar,
        &Kelvaro::Menu::MenuUIEvents::OnEndChoosingSpecialCar,
        &Kelvaro::Menu::MenuUIEvents::OnChoosingCar,
        &Kelvaro::Menu::MenuUIEvents::OnEndChoosingCar,
        &Kelvaro::Menu::MenuUIEvents::OnSwitchingCar,
        &Kelvaro::Menu::MenuUIEvents::OnPurchaseConfirmation,
        &Kelvaro::Menu::MenuUIEvents::OnConfirmButtonClicked,
        &Kelvaro::Menu::MenuUIEvents::OnCancelPurchaseButtonClicked,
        &Kelvaro::Menu::MenuUIEvents::OnLevelsWindowButtonClicked,
        &Kelvaro::Menu::MenuUIEvents::OnCancelLevelsWindowButtonClicked,
        &Kelvaro::Menu::MenuUIEvents::OnCanvasSelectionButtonClicked,
        &Kelvaro::Menu::MenuUIEvents::OnCancelCanvasSelectionButtonClicked,
        &Kelvaro::Menu::MenuUIEvents::OnShowCanvasSelection,
        &Kelvaro::Menu::MenuUIEvents::OnHideCanvasSelection,
        &Kelvaro::Menu::MenuUIEvents::OnShowMrec,
        &Kelvaro::Menu::MenuUIEvents::OnHideMrec,
        &Kelvaro::Menu::MenuUIEvents::OnHideMainCamera,
        &Kelvaro::Menu::CurrencyEvents::OnDollarsChanged,
        &Kelvaro::Menu::CurrencyEvents::OnDollarsAdded,
        &Kelvaro::Menu::CurrencyEvents::OnDollarsRemoved,
        &Kelvaro::Menu::CurrencyEvents::UnableToUpgrade,
        &Kelvaro::Menu::CurrencyEvents::BuyOperation,
        &Kelvaro::Menu::CurrencyEvents::OnDollarsDeficient,
        &Kelvaro::Menu::CurrencyEvents::OnDollarsSuccesfull,
        &Kelvaro::Game::GameUIEvents::OnLeaveButtonClicked,
        &Kelvaro::Game::GameUIEvents::OnCancelLeaveButtonClicked,
        &Kelvaro::Game::GameUIEvents::OnRestartButtonClicked,
        &Kelvaro::Game::GameUIEvents::OnCancelRestartButtonClicked,
        &Kelvaro::Game::GameUIEvents::OnShowAdBrake,
        &Kelvaro::Game::GameUIEvents::OnHideAdBrake,
        &Kelvaro::Game::GameplayEvents::OnDeathZoneEnter,
        &Kelvaro::Ads::AdsEvents::OnShowInterstitial);
    return total;
}

// The fields are doubles because benchmark counters are, so they go into the report without
// conversion.
struct Sample {
    double heapKb;
    double objects;
    double listeners;
};

Sample Measure(platform::Engine& engine) {
    std::size_t objects = 0;
    // The comma expression counts the object and then gives true as the visitor's answer.
    engine.activeScene()->Visit([&](platform::GameObject&) { return ++objects, true; });
    const struct mallinfo2 heap = mallinfo2();
    // uordblks is what malloc has handed out from its arenas, hblkhd what it has mapped separately
    // for large blocks; without the second, big buffers would be missed. Dividing by 1024 turns
    // 3145728 bytes into 3072.
    return {static_cast<double>(heap.uordblks + heap.hblkhd) / 1024.0, static_cast<double>(objects),
            static_cast<double>(ChannelListeners())};
}

// Calls the scene loader's operation, as the game's buttons do.
void Load(platform::Engine& engine, const char* operation) {
    // When the type, the loader object or its component is not found, nothing is called. The
    // benchmark notices by the scene's name, which then stays the same until the wait runs out.
    // The operation must be one the type has, as the result of its lookup is used at once.
    const platform::TypeInfo* type = engine.registry().Find("Kelvaro::Scenes::SceneLoader");
    platform::GameObject* loader = engine.activeScene()->FindByPath("/Loader");
    platform::Component* component = loader && type ? platform::FindComponentOfType(*loader, *type) : nullptr;
    if (component) type->FindOperation(operation)->invoke(*component, {});
}

void BM_GarageCareerGarageFreeDrive(benchmark::State& state) {
    const char* asked = std::getenv("SOAK_CYCLES");
    // At least two cycles are needed, because the growth per cycle is divided by cycles - 1. atoi
    // gives 0 for text that is not a number, which also ends up as 2.
    const int cycles = asked ? std::max(2, std::atoi(asked)) : 30;
    const auto dir = std::filesystem::temp_directory_path() / "kelvaro-soak";
    // The folder has a fixed name and a run that stops early leaves it behind, so old preferences
    // are cleared before the start as well as at the end.
    std::filesystem::remove_all(dir);
    for (auto _ : state) {
        // The registry and both streams are declared before the host that is given them, so they
        // are destroyed after it.
        platform::ComponentRegistry registry;
        Kelvaro::RegisterAllComponents(registry);
        platform::HostOptions options;
        options.headless = true;
        options.assets = KELVARO_ASSETS_DIR;
        options.scene = "Garage";
        options.prefsFile = dir / "prefs.db";
        // Log lines are dropped: kept, they would be the only thing that grows.
        std::ostream out(nullptr);
        // Unlike the log, error text is kept, since it becomes the message when booting or a scene
        // change fails.
        std::ostringstream err;
        platform::Host host(options, registry, out, err);
        if (!host.Boot()) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        platform::Engine& engine = host.engine();
        // Each step: the operation to call once its scene has run for two seconds, and the
        // scene it leads to.
        const std::pair<const char*, const char*> steps[] = {
            {"LoadLevels", "City"}, {"LoadGarage", "Garage"}, {"LoadTraffic", "City"}, {"LoadGarage", "Garage"}};
        Sample first{}, last{};
        // A change of scene is recognised by its name alone, so two steps in a row must not lead
        // to the same scene. That is why a return to the garage stands between the two visits to
        // the city.
        std::string at = engine.activeScene()->name();
        long since = 0;
        // The bound is inclusive: with 30 cycles the loop runs 31 times, cycle 0 for warming up
        // and 1 to 30 for the comparison.
        for (int cycle = 0; cycle <= cycles; ++cycle) {
            for (const auto& [operation, next] : steps) {
                for (since = 0; since < 120; ++since) host.Frame();
                Load(engine, operation);
                // Loading may take many frames, so the wait ends as soon as the name changes, or
                // after 1200 frames, ten times the run before each call.
                for (long wait = 0; engine.activeScene()->name() == at && wait < 1200; ++wait) host.Frame();
                at = engine.activeScene()->name();
                // Catches both a wait that ran out, where the name is still the old one, and an
                // arrival in the wrong scene.
                if (at != next) {
                    state.SkipWithError(("did not reach " + std::string(next) + ": " + err.str()).c_str());
                    return;
                }
            }
            // The garage gets the same 120 frames before each measurement, so the samples compare
            // scenes of equal age.
            for (since = 0; since < 120; ++since) host.Frame();
            // Cycle 0 warms every cache (templates, meshes, clips) once.
            if (cycle == 1) first = Measure(engine);
            // Overwritten in every cycle, so after the loop it holds the final one; first stays at
            // cycle 1.
            last = Measure(engine);
        }
        state.counters["cycles"] = cycles;
        state.counters["heap_kb_first"] = first.heapKb;
        state.counters["heap_kb_last"] = last.heapKb;
        state.counters["objects_first"] = first.objects;
        state.counters["objects_last"] = last.objects;
        state.counters["listeners_first"] = first.listeners;
        state.counters["listeners_last"] = last.listeners;
        // From cycle 1 to cycle 30 there are 29 cycles of growth, so 290 KB more at the end reads
        // as 10 per cycle. The figures are only reported: growth does not fail the run.
        state.counters["heap_kb_per_cycle"] = (last.heapKb - first.heapKb) / (cycles - 1);
    }
    std::filesystem::remove_all(dir);
}
// One iteration is already a whole soak; without the fixed count the library would choose how
// often to repeat it.
BENCHMARK(BM_GarageCareerGarageFreeDrive)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

// A frame of the engine over 10,000 objects with one empty every-frame step,
// beside a plain loop of virtual calls over the same components.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/log.h"
#include "platform/builtins.h"
#include "platform/prefs/preference_store.h"
#include "platform/runtime/engine.h"

namespace {

class Ticker : public platform::Component {
public:
    void Update() override { benchmark::ClobberMemory(); }
};

// An engine on an assets folder with one empty scene.
struct World {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelvaro-frame-bench";
    std::ostringstream quiet;
    platform::Log log{quiet};
    platform::ComponentRegistry registry;
    std::unique_ptr<platform::PreferenceStore> prefs;
    platform::Application app{"bench", false, log};
    platform::Trace trace;
    std::unique_ptr<platform::Engine> engine;
    std::vector<Ticker*> tickers;

    explicit World(int objects) {
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "build.json") << R"({"scenes": ["Empty"]})";
        std::ofstream(dir / "scenes" / "Empty.json") << R"({"objects": []})";
        platform::RegisterBuiltins(registry);
        prefs = std::make_unique<platform::PreferenceStore>(platform::PreferenceStore::Open(dir / "prefs.db", log));
        engine = std::make_unique<platform::Engine>(registry, dir, platform::EngineServices{log, *prefs, app, trace});
        engine->LoadFirstScene("Empty");
        for (int i = 0; i < objects; ++i)
            tickers.push_back(&engine->CreateObject("Object" + std::to_string(i)).AddComponent<Ticker>());
        engine->Step(1.0f / 60.0f);  // first-frame steps out of the way
    }
    ~World() {
        engine.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_EngineFrame(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state) world.engine->Step(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    std::vector<platform::Component*> components(world.tickers.begin(), world.tickers.end());
    for (auto _ : state)
        for (platform::Component* c : components) c->Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_EngineFrame)->Arg(10000);
BENCHMARK(BM_PlainVirtualLoop)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();

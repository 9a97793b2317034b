// A frame of the engine over 10,000 objects with one empty every-frame step,
// beside a plain loop of virtual calls over the same components.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_engine.h"

namespace {

class Ticker : public platform::Component {
public:
    void Update() override { benchmark::ClobberMemory(); }
};

// An engine with one empty scene and `objects` objects that each have a ticker.
struct World {
    bench::BenchEngine bench{"frame-bench"};
    std::vector<Ticker*> tickers;

    explicit World(int objects) {
        bench.Start();
        for (int i = 0; i < objects; ++i)
            tickers.push_back(&bench.engine().CreateObject("Object" + std::to_string(i)).AddComponent<Ticker>());
        bench.engine().Step(1.0f / 60.0f);  // first-frame steps out of the way
    }
};

void BM_EngineFrame(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state) world.bench.engine().Step(1.0f / 60.0f);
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

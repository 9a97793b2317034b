// A send to N listeners beside the plainest multicast: a loop over
// std::vector<std::function<void()>> calling the same member functions.
// Goal: a send costs at most 1.5 times the loop.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/callback.h"
#include "core/event_channel.h"

namespace {

struct Counter {
    std::int64_t count = 0;
    void Add() {
        ++count;
        // Makes the compiler treat the count as used, so the increments can't be dropped or merged
        // across iterations.
        benchmark::DoNotOptimize(count);
    }
};

std::vector<Counter> MakeCounters(const benchmark::State& state) {
    // Sized once and not grown afterwards, because both benchmarks' listeners point at the
    // elements.
    return std::vector<Counter>(static_cast<std::size_t>(state.range(0)));
}

void ChannelSend(benchmark::State& state) {
    std::vector<Counter> counters = MakeCounters(state);
    Kelvaro::EventChannel<> channel;
    for (Counter& counter : counters) {
        channel.Subscribe(Kelvaro::Callback<void()>::Bind<&Counter::Add>(&counter));
    }
    for (auto _ : state) {
        channel.Send();
    }
    // Counts listener calls, not sends: 10 sends to 64 listeners are 640 items, so rates compare
    // across sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FunctionVectorLoop(benchmark::State& state) {
    std::vector<Counter> counters = MakeCounters(state);
    std::vector<std::function<void()>> listeners;
    for (Counter& counter : counters) {
        // The capture refers to the vector's element, not to a loop-local copy, so it stays valid
        // after this loop.
        listeners.emplace_back([&counter] { counter.Add(); });
    }
    for (auto _ : state) {
        for (const auto& listener : listeners) {
            listener();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Both benchmarks take the same listener counts, so each size has its counterpart.
BENCHMARK(ChannelSend)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(FunctionVectorLoop)->Arg(1)->Arg(8)->Arg(64);

BENCHMARK_MAIN();

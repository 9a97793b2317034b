// Every component of one object looking up another kind on that object, as colliders look
// for their rigid body: ours asks each class of component once; the plain way asks each
// component, which grows with the square of the count.
#include <benchmark/benchmark.h>

#include "bench_engine.h"
#include "platform/physics/components/collider.h"
#include "platform/physics/components/rigidbody.h"
#include "platform/render/components.h"

namespace {

template <class T>
T* PlainGetComponent(const platform::GameObject& object) {
    for (const auto& c : object.components())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

struct Crowd {
    bench::BenchEngine bench{"component-lookup"};
    platform::GameObject* object = nullptr;
    explicit Crowd(int count) {
        bench.Start();
        object = &bench.engine().CreateObject("Crowd");
        for (int i = 0; i < count; ++i) object->AddComponent<platform::Light>();
        object->AddComponent<platform::Rigidbody>();  // last, as far as a scan can be
    }
};

void BM_EachLooksUpTheBody_Ours(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (std::size_t i = 0; i < crowd.object->components().size(); ++i)
            benchmark::DoNotOptimize(crowd.object->GetComponent<platform::Rigidbody>());
    state.SetComplexityN(state.range(0));
}

void BM_EachLooksUpTheBody_PlainScan(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (std::size_t i = 0; i < crowd.object->components().size(); ++i)
            benchmark::DoNotOptimize(PlainGetComponent<platform::Rigidbody>(*crowd.object));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_EachLooksUpTheBody_Ours)->RangeMultiplier(4)->Range(16, 1024)->Complexity();
BENCHMARK(BM_EachLooksUpTheBody_PlainScan)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

}  // namespace

BENCHMARK_MAIN();

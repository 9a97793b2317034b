// A frame's worth of sound (800 frames at 48 kHz, in buffers of 512 as the sound card asks)
// for a city drive: the engine's live voice, the ambience, the music and three effects.
// The master bus (groups, gains, limiter) beside the plain sum of the same voices (Mix), and
// the plain sum of clips alone (no engine voice), so the cost of each part shows.
// Goal: the whole bus well under 2 % of a 16.7 ms frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/audio/audio.h"

namespace {

using namespace platform::audio;

constexpr int kRate = 48000;
constexpr std::size_t kFrame = 800;  // 1/60 s
constexpr std::size_t kBuffer = 512;

std::vector<Voice> CityVoices(bool engine) {
    const auto clip = [](Synth kind) { return std::make_shared<const AudioClip>(Synthesize(DefaultRecipe(kind))); };
    std::vector<Voice> voices;
    const auto add = [&](ClipRef c, Group group, float pitch, platform::Vec3 at) {
        Voice v;
        v.clip = std::move(c);
        v.settings = {.pitch = pitch, .spatialBlend = 1.0f, .position = at, .loop = true, .group = group};
        voices.push_back(std::move(v));
    };
    add(clip(Synth::Ambience), Group::Ambience, 1.0f, {3, 0, 4});
    add(clip(Synth::DriveMusic), Group::Music, 1.0f, {0, 0, 0});
    add(clip(Synth::Impact), Group::Effects, 1.1f, {-5, 0, 2});
    add(clip(Synth::Coin), Group::Effects, 1.0f, {2, 0, 9});
    add(clip(Synth::Impact), Group::Effects, 0.9f, {6, 1, -3});
    if (engine) {
        Voice v;
        v.generator = std::make_shared<EngineSynth>();
        v.settings = {.loop = true, .group = Group::Engine, .revs = 3200.0f, .load = 0.8f};
        voices.push_back(std::move(v));
    }
    return voices;
}

template <class MixOne>
void Frames(benchmark::State& state, MixOne&& mix) {
    std::vector<float> out(kBuffer * 2);
    std::size_t owed = 0;
    for (auto _ : state) {
        owed += kFrame;
        for (; owed >= kBuffer; owed -= kBuffer) mix(std::span<float>(out));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("per 1/60 s of sound");
}

void PlainMixOfClips(benchmark::State& state) {
    std::vector<Voice> voices = CityVoices(false);
    Frames(state, [&](std::span<float> out) { Mix(voices, {}, kRate, out); });
}

void PlainMixWithEngine(benchmark::State& state) {
    std::vector<Voice> voices = CityVoices(true);
    Frames(state, [&](std::span<float> out) { Mix(voices, {}, kRate, out); });
}

void MasterBusWithEngine(benchmark::State& state) {
    std::vector<Voice> voices = CityVoices(true);
    MasterBus bus;
    bus.SetGains(AudioDevice::kGroupBalance, AudioDevice::kMasterGain);
    Frames(state, [&](std::span<float> out) { bus.Mix(voices, {}, kRate, out); });
}

void MasterBusMetered(benchmark::State& state) {
    std::vector<Voice> voices = CityVoices(true);
    MasterBus bus;
    bus.StartMetering();
    Frames(state, [&](std::span<float> out) { bus.Mix(voices, {}, kRate, out); });
}

BENCHMARK(PlainMixOfClips);
BENCHMARK(PlainMixWithEngine);
BENCHMARK(MasterBusWithEngine);
BENCHMARK(MasterBusMetered);

}  // namespace

BENCHMARK_MAIN();

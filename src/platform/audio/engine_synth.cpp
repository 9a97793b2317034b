#include "platform/audio/engine_synth.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {
namespace {

constexpr float kTwoPi = synth::kTwoPiF;

}  // namespace

void EngineSynth::Resonance::Tune(int sampleRate) {
    const float w = kTwoPi * frequency / static_cast<float>(sampleRate);
    const float alpha = std::sin(w) / (2.0f * q);
    const float a0 = 1.0f + alpha;
    b0 = alpha / a0;
    a1 = -2.0f * std::cos(w) / a0;
    a2 = (1.0f - alpha) / a0;
}

float EngineSynth::Resonance::operator()(float x) {
    const float y = b0 * (x - x2) - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

EngineSynth::EngineSynth(int cylinders, std::uint32_t seed)
    : _cylinders(std::clamp(cylinders, 1, 16)), _noise(seed) {}

void EngineSynth::Generate(std::span<float> mono, int sampleRate, const VoiceSettings& settings) {
    if (_tunedFor != sampleRate) {
        for (Resonance* r : {&_exhaust, &_body, &_intake, &_hiss}) r->Tune(sampleRate);
        _tunedFor = sampleRate;
    }
    const auto rate = static_cast<float>(sampleRate);
    const float wantRevs = std::clamp(settings.revs, 300.0f, 9000.0f);
    const float wantLoad = std::clamp(settings.load, 0.0f, 1.0f);
    if (_revs < 0.0f) {
        _revs = wantRevs;
        _load = wantLoad;
    }
    // Glides of about 25 ms: frames set the revs 60 times a second, and steps would buzz.
    const float glide = 1.0f - std::exp(-1.0f / (0.025f * rate));
    const float cylinders = static_cast<float>(_cylinders);
    for (float& out : mono) {
        const float fallingRevs = std::max(0.0f, _revs - wantRevs);
        _revs += (wantRevs - _revs) * glide;
        _load += (wantLoad - _load) * glide;
        const float firingsPerSecond = _revs / 60.0f * cylinders / 2.0f;
        const float step = firingsPerSecond / rate;

        // A firing falls inside this sample: split its impulse between this one and the next
        // by where it falls, so the pulses keep time finer than a sample.
        float impulse = _pending;
        _pending = 0.0f;
        const double before = _phase;
        _phase += step;
        if (std::floor(_phase) != std::floor(before)) {
            const auto late = static_cast<float>((_phase - std::floor(_phase)) / step);
            // Cylinders are never quite alike; the load makes every pulse harder.
            _pulse = (0.55f + 0.45f * _load) * (1.0f + 0.18f * _noise.Next());
            impulse += _pulse * (1.0f - late);
            _pending = _pulse * late;
            _breath = 1.0f;
            // Overrun: with the throttle shut and the revs falling from high, now and then a pop.
            const float overrun = (1.0f - _load) * std::clamp((_revs - 2500.0f) / 3000.0f, 0.0f, 1.0f);
            if (fallingRevs > 0.5f && _noise.Next() > 1.0f - 0.05f * overrun) _pop = 1.0f;
        }
        if (_phase > 1e6) _phase -= std::floor(_phase);
        _crank = std::fmod(_crank + _revs / 60.0f / rate, 1.0f);

        const float noise = _noise.Next();
        _breath *= 1.0f - 60.0f / rate * (1.0f + 0.002f * _revs);
        _pop *= 1.0f - 90.0f / rate;
        const float excite = 24.0f * impulse;
        const float exhaust = _exhaust(excite + 0.25f * _breath * noise);
        const float body = _body(excite);
        const float intake = _intake(noise * _breath * (0.2f + 0.8f * _load));
        const float hiss = _hiss(noise) * (0.05f + 0.1f * _load);
        const float rumble = std::sin(kTwoPi * _crank) * 0.12f + std::sin(2.0f * kTwoPi * _crank + 0.7f) * 0.06f;
        const float pop = _pop * noise * 0.9f;
        const float bright = 0.25f + 0.75f * _load;
        const float x = exhaust + 0.45f * bright * body + 0.8f * intake + hiss + rumble + pop;
        // The exhaust breaks up a little when pushed.
        out = std::tanh(x * (0.9f + 0.6f * _load)) * 0.8f;
    }
}

}  // namespace platform::audio

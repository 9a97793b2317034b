#pragma once
// What the synthesised sounds are built from: the same few parts for effects and music.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/audio/clip.h"

namespace platform::audio::synth {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kTwoPiF = static_cast<float>(kTwoPi);

// xorshift32: cheap, and the same numbers on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : _state(seed != 0 ? seed : 0x9E3779B9u) {}
    float Next() {  // -1..1
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return static_cast<float>(_state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t _state;
};

class LowPass {
public:
    LowPass(float cutoff, int sampleRate)
        : _a(1.0f - std::exp(-kTwoPiF * cutoff / static_cast<float>(sampleRate))) {}
    float operator()(float x) {
        _y += _a * (x - _y);
        return _y;
    }

private:
    float _a;
    float _y = 0.0f;
};

// Every sound leaves the synth at a known peak, so volumes in scene data mean the same for all.
inline void Normalize(AudioClip& clip, float peak) {
    float loudest = 0.0f;
    for (float s : clip.samples) loudest = std::max(loudest, std::abs(s));
    if (loudest > 0.0f)
        for (float& s : clip.samples) s *= peak / loudest;
}
}  // namespace platform::audio::synth

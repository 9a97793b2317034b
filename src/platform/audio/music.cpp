#include "platform/audio/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/audio/synth_parts.h"

namespace platform::audio {
namespace {

using namespace synth;

float Hz(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

// A stereo buffer that notes are added into; what rings past the end wraps to the start.
class Score {
public:
    Score(std::size_t frames, int sampleRate) : _frames(frames), _rate(sampleRate), _left(frames), _right(frames) {}

    // Adds f(t) for `seconds` from `start`, panned -1 (left) .. 1 (right).
    template <class F>
    void Add(float start, float seconds, float pan, F&& f) {
        const auto from = static_cast<std::size_t>(std::max(0.0f, start) * static_cast<float>(_rate));
        const auto count = static_cast<std::size_t>(seconds * static_cast<float>(_rate));
        const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * kTwoPiF / 2.0f;
        const float gl = std::cos(angle) * 1.41421356f;
        const float gr = std::sin(angle) * 1.41421356f;
        for (std::size_t i = 0; i < count; ++i) {
            const float x = f(static_cast<float>(i) / static_cast<float>(_rate));
            const std::size_t at = (from + i) % _frames;
            _left[at] += x * gl;
            _right[at] += x * gr;
        }
    }

    AudioClip Take() {
        AudioClip clip{_rate, 2, std::vector<float>(_frames * 2)};
        for (std::size_t i = 0; i < _frames; ++i) {
            clip.samples[i * 2] = _left[i];
            clip.samples[i * 2 + 1] = _right[i];
        }
        return clip;
    }
    int rate() const { return _rate; }

private:
    std::size_t _frames;
    int _rate;
    std::vector<float> _left, _right;
};

float Envelope(float t, float attack, float length, float release) {
    if (t < attack) return t / attack;
    if (t < length) return 1.0f;
    return std::max(0.0f, 1.0f - (t - length) / release);
}

// One cycle of a waveform, looked up by turns: a music loop sums millions of partials, and a
// table lookup costs a fraction of a sine.
class Wave {
public:
    template <class F>
    explicit Wave(F&& cycle) {
        for (std::size_t i = 0; i <= kSize; ++i) _table[i] = cycle(kTwoPiF * static_cast<float>(i) / kSize);
    }
    float operator()(float turns) const {
        const float at = (turns - std::floor(turns)) * static_cast<float>(kSize);
        const auto i = std::min(static_cast<std::size_t>(at), kSize - 1);
        return _table[i] + (_table[i + 1] - _table[i]) * (at - static_cast<float>(i));
    }

private:
    static constexpr std::size_t kSize = 2048;
    std::array<float, kSize + 1> _table{};
};

struct Waves {
    Wave sine{[](float x) { return std::sin(x); }};
    // A soft, saw-like pad: six partials falling off with the square of their order.
    Wave pad{[](float x) {
        float sum = 0.0f;
        for (int k = 1; k <= 6; ++k) sum += std::sin(static_cast<float>(k) * x) / static_cast<float>(k * k);
        return sum;
    }};

    // A plucked, bell-ish note: a sine bent by its octave at the attack, with a twelfth on top.
    float Pluck(float t, float f, float decay) const {
        const float bend = 0.13f * std::exp(-t / 0.05f) * sine(2.0f * f * t);
        return std::exp(-t / decay) * (sine(f * t + bend) + 0.25f * std::exp(-t / (decay * 0.3f)) * sine(3.0f * f * t));
    }
    float Bass(float t, float f) const {
        const float drop = std::exp(-t / 0.25f);
        return (sine(f * t) + 0.3f * drop * sine(2.0f * f * t)) * (0.6f + 0.4f * drop);
    }
};

struct Chord {
    int root;                  // midi note of the bass
    std::array<int, 4> tones;  // midi notes of the pad and the arpeggio
};

}  // namespace

AudioClip Music(const SynthRecipe& r, MusicStyle style) {
    const float beat = 60.0f / std::clamp(r.frequency, 40.0f, 200.0f);
    const float bar = 4.0f * beat;
    const int bars = std::max(1, static_cast<int>(std::lround(r.seconds / bar)));
    const auto frames = static_cast<std::size_t>(std::lround(static_cast<float>(bars) * bar * static_cast<float>(r.sampleRate)));
    Score score(frames, r.sampleRate);
    Noise noise(r.seed);
    const Waves waves;
    const bool garage = style == MusicStyle::Garage;
    // Garage: A minor, i - VI - III - VII. Driving: D minor, slower harmony, two bars a chord.
    const std::array<Chord, 4> garageChords{{{45, {57, 60, 64, 67}}, {41, {57, 60, 65, 69}},
                                              {48, {55, 60, 64, 67}}, {43, {55, 59, 62, 67}}}};
    const std::array<Chord, 4> driveChords{{{50, {57, 62, 65, 69}}, {46, {58, 62, 65, 69}},
                                             {41, {57, 60, 65, 69}}, {48, {55, 60, 64, 67}}}};
    const auto& chords = garage ? garageChords : driveChords;
    const int barsPerChord = garage ? 1 : 2;

    for (int b = 0; b < bars; ++b) {
        const Chord& chord = chords[static_cast<std::size_t>(b / barsPerChord) % chords.size()];
        const float start = static_cast<float>(b) * bar;
        const bool chordStarts = b % barsPerChord == 0;
        // Pad: held over the chord, fading in and out so the changes overlap softly.
        if (chordStarts) {
            const float held = bar * static_cast<float>(barsPerChord);
            for (std::size_t i = 0; i < 3; ++i) {
                const float f = Hz(chord.tones[i]);
                const float pan = -0.5f + 0.5f * static_cast<float>(i);
                score.Add(start, held + 0.8f, pan, [&](float t) {
                    return 0.05f * Envelope(t, 0.4f, held, 0.8f) * (waves.pad(f * 1.003f * t) + waves.pad(f * 0.997f * t));
                });
            }
        }
        // Bass: the root on the beats (the garage pushes the off-beat too).
        for (int q = 0; q < 8; ++q) {
            const bool onBeat = q % 2 == 0;
            if (!onBeat && (!garage || q % 4 != 3)) continue;
            const float f = Hz(chord.root - 12 + (q == 6 && garage ? 7 : 0));
            score.Add(start + static_cast<float>(q) * beat / 2.0f, beat * 0.9f, 0.0f,
                      [&](float t) { return 0.22f * Envelope(t, 0.005f, beat * 0.6f, 0.1f) * waves.Bass(t, f); });
        }
        // Arpeggio: up the chord in eighths (the garage), or a few slow notes (driving).
        const int steps = garage ? 8 : 3;
        for (int q = 0; q < steps; ++q) {
            const int tone = chord.tones[static_cast<std::size_t>((q * (garage ? 1 : 2)) % 4)] + 12;
            const float at = start + static_cast<float>(q) * (garage ? beat / 2.0f : beat * 1.5f);
            const float pan = 0.6f * std::sin(static_cast<float>(q) * 1.3f + static_cast<float>(b));
            score.Add(at, 1.2f, pan, [&, f = Hz(tone)](float t) { return (garage ? 0.07f : 0.05f) * waves.Pluck(t, f, 0.35f); });
        }
        // Drums, the garage only: a soft kick on 1 and 3, a brushed snare on 2 and 4, hats on eighths.
        if (!garage) continue;
        for (int q = 0; q < 4; ++q) {
            const float at = start + static_cast<float>(q) * beat;
            if (q % 2 == 0) {
                score.Add(at, 0.35f, 0.0f, [](float t) {
                    const float f = 50.0f + 90.0f * std::exp(-t / 0.03f);
                    return 0.35f * std::exp(-t / 0.12f) * std::sin(kTwoPiF * f * t);
                });
            } else {
                LowPass body(3000.0f, r.sampleRate);
                score.Add(at, 0.25f, 0.1f, [&](float t) {
                    return 0.12f * std::exp(-t / 0.06f) * body(noise.Next()) * 2.0f;
                });
            }
        }
        for (int q = 0; q < 8; ++q) {
            LowPass low(7000.0f, r.sampleRate);
            const float level = q % 2 == 0 ? 0.03f : 0.018f;
            score.Add(start + static_cast<float>(q) * beat / 2.0f, 0.06f, 0.35f, [&](float t) {
                const float white = noise.Next();
                return level * std::exp(-t / 0.015f) * (white - low(white));
            });
        }
    }
    AudioClip clip = score.Take();
    Normalize(clip, garage ? 0.7f : 0.5f);
    return clip;
}

}  // namespace platform::audio

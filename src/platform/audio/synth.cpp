/*
 * Turns a recipe into finished float samples. Synthesize picks a maker by kind: the mono one-shots
 * run a per-frame function through Mono, shape the ends with FadeEnds and finish with Normalize,
 * while Ambience fills a stereo loop by itself and the music kinds go to Music. Each maker here
 * builds its own noise, filters and phases, so calls share no state. Normalize has to come last,
 * because fades and added layers change the peak.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/audio/music.h"
#include "platform/audio/synth_parts.h"

namespace platform::audio {
namespace {

using namespace synth;

// Rounds, because 0.03f is slightly under 0.03: at 48000 Hz the product falls just short of 1440
// and truncation would lose a frame. A zero or negative length still gives one frame, so later
// code can index and divide by the count.
std::size_t FramesFor(const SynthRecipe& r) {
    const double frames = std::round(std::max(0.0f, r.seconds) * static_cast<double>(r.sampleRate));
    return std::max<std::size_t>(1, static_cast<std::size_t>(frames));
}

float SecondsAt(std::size_t frame, int sampleRate) {
    return static_cast<float>(frame) / static_cast<float>(sampleRate);
}

// A mono clip whose samples are f(frame, seconds).
template <class F>
AudioClip Mono(const SynthRecipe& r, F&& f) {
    AudioClip clip{r.sampleRate, 1, std::vector<float>(FramesFor(r))};
    // Calls f once per frame in ascending order; the makers' lambdas rely on this, since they
    // advance noise, filters and phase on each call.
    for (std::size_t i = 0; i < clip.samples.size(); ++i) clip.samples[i] = f(i, SecondsAt(i, r.sampleRate));
    return clip;
}

// Linear fades at both ends, so a one-shot starts and stops on zero.
void FadeEnds(AudioClip& clip, float inSeconds, float outSeconds) {
    const std::size_t n = clip.frames();
    const auto span = [&](float seconds) {
        return std::min(n, static_cast<std::size_t>(std::lround(seconds * static_cast<float>(clip.sampleRate))));
    };
    // At 48000 Hz, Impact's 0.002 s and 0.03 s become 96 and 1440 frames; either is capped at the
    // clip's length.
    const std::size_t in = span(inSeconds);
    const std::size_t out = span(outSeconds);
    const auto channels = static_cast<std::size_t>(clip.channels);
    for (std::size_t i = 0; i < n; ++i) {
        float gain = 1.0f;
        // A fade of zero frames skips its branch, so there is no division by zero.
        if (i < in) gain = static_cast<float>(i) / static_cast<float>(in);
        // Where the two fades overlap in a short clip, the smaller gain wins. The last frame has n
        // - 1 - i = 0 and lands exactly on zero.
        if (n - 1 - i < out) gain = std::min(gain, static_cast<float>(n - 1 - i) / static_cast<float>(out));
        for (std::size_t c = 0; c < channels; ++c) clip.samples[i * channels + c] *= gain;
    }
}

AudioClip Impact(const SynthRecipe& r) {
    Noise noise(r.seed);
    LowPass crackTone(1800.0f, r.sampleRate);
    // A quarter of the length, so the thud is down to about 2% (e^-4) by the end; the floor keeps
    // the divisor above zero for tiny lengths.
    const float decay = std::max(0.01f, r.seconds * 0.25f);
    // The phase is summed frame by frame because the pitch moves; sin of frequency times t would
    // bend wrongly. With 55 Hz the thud starts near 137.5 Hz and is near 85 Hz after 0.03 s.
    double phase = 0.0;
    AudioClip clip = Mono(r, [&](std::size_t, float t) {
        // The thud starts higher and sinks to its note, as a body hitting the ground does.
        phase += kTwoPi * r.frequency * (1.0 + 1.5 * std::exp(-t / 0.03)) / r.sampleRate;
        const float thud = static_cast<float>(std::sin(phase)) * std::exp(-t / decay);
        const float crack = crackTone(noise.Next()) * std::exp(-t / 0.012f);
        return thud + 2.0f * crack;
    });
    FadeEnds(clip, 0.002f, 0.03f);
    Normalize(clip, 0.9f);
    return clip;
}

// One struck note with a quieter octave above it. Negative t is silence, so callers delay a note
// by subtracting its start time; the 2 ms rise avoids a click at the strike.
float Bell(float t, float frequency, float decay) {
    if (t < 0.0f) return 0.0f;
    const float envelope = std::min(1.0f, t / 0.002f) * std::exp(-t / decay);
    return envelope * (std::sin(kTwoPiF * frequency * t) + 0.25f * std::sin(2.0f * kTwoPiF * frequency * t));
}

AudioClip Coin(const SynthRecipe& r) {
    AudioClip clip = Mono(r, [&](std::size_t, float t) {
        // With 988 Hz the second note is about 1317 Hz, and it enters at 75 ms while the first is
        // dying away.
        return 0.7f * Bell(t, r.frequency, 0.04f) + Bell(t - 0.075f, r.frequency * 4.0f / 3.0f, 0.12f);
    });
    // No fade in is needed, as Bell already rises from zero.
    FadeEnds(clip, 0.0f, 0.02f);
    Normalize(clip, 0.7f);
    return clip;
}

AudioClip Ambience(const SynthRecipe& r) {
    const std::size_t n = FramesFor(r);
    // For 6 s at 48000 Hz, n is 288000 and the fade is 24000 frames. Under four frames it is 0,
    // and the crossfade below is skipped along with its division.
    const std::size_t fade = std::min(n / 4, static_cast<std::size_t>(r.sampleRate / 2));
    AudioClip clip{r.sampleRate, 2, std::vector<float>(n * 2)};
    for (std::size_t c = 0; c < 2; ++c) {
        // Each side gets its own seed, so the two carry different noise and sound wide rather than
        // mono.
        Noise noise(r.seed + static_cast<std::uint32_t>(c) * 7919u);
        LowPass rumble(r.frequency, r.sampleRate);
        LowPass hissLow(800.0f, r.sampleRate);
        LowPass hissHigh(2500.0f, r.sampleRate);
        // The extra frames are the noise that would follow the last one: frame 0 plays raw[n], the
        // natural successor of raw[n - 1].
        std::vector<float> raw(n + fade);
        for (float& x : raw) {
            const float white = noise.Next();
            // The difference of two low-passes leaves a band of roughly 800 to 2500 Hz over the
            // rumble.
            x = 4.0f * rumble(white) + 0.5f * (hissHigh(white) - hissLow(white));
        }
        for (std::size_t i = 0; i < n; ++i) {
            float x = raw[i];
            // The head crossfades with what would follow the tail, so the loop has no seam.
            if (i < fade) {
                // A quarter turn, so the squares of the two gains sum to 1 and unrelated noise
                // keeps its loudness; linear gains would dip midway.
                const float u = static_cast<float>(i) / static_cast<float>(fade) * kTwoPiF / 4.0f;
                x = raw[i] * std::sin(u) + raw[n + i] * std::cos(u);
            }
            // One slow swell a loop, the two sides a quarter turn apart.
            const float turn = kTwoPiF * (static_cast<float>(i) / static_cast<float>(n) + static_cast<float>(c) / 4.0f);
            clip.samples[i * 2 + c] = x * (0.7f + 0.3f * std::sin(turn));
        }
    }
    // A car passing now and then, a street away: a swell of tyre noise and a low hum whose note
    // drops as it goes by, crossing from one side to the other. Passes near the end wrap round
    // to the start, so they cross the seam too.
    Noise traffic(r.seed * 31u + 7u);
    const auto rate = static_cast<float>(r.sampleRate);
    // A 6 s loop gets three passes, and a short one still gets one.
    const int passes = std::max(1, static_cast<int>(r.seconds / 2.0f));
    // At 1.5 s from the centre the swell is about e^-11, so cutting it off there is inaudible.
    const auto reach = static_cast<std::ptrdiff_t>(1.5f * rate);
    for (int p = 0; p < passes; ++p) {
        // Each pass falls between 0.2 and 0.8 of its own equal slot, which keeps them irregular
        // but spread out. The draws from `traffic` share one sequence, so reordering them changes
        // everything after.
        const auto centre = static_cast<std::ptrdiff_t>((static_cast<float>(p) + 0.5f + 0.3f * traffic.Next()) *
                                                         static_cast<float>(n) / static_cast<float>(passes));
        const float way = traffic.Next() > 0.0f ? 1.0f : -1.0f;
        const float hum = 70.0f + 20.0f * (traffic.Next() + 1.0f);
        LowPass tyresHigh(900.0f, r.sampleRate);
        LowPass tyresLow(250.0f, r.sampleRate);
        double phase = 0.0;
        for (std::ptrdiff_t j = -reach; j <= reach; ++j) {
            const float t = static_cast<float>(j) / rate;
            const float swell = std::exp(-(t / 0.45f) * (t / 0.45f));
            const float white = traffic.Next();
            // The hum glides from 6% above its note to 6% below: 100 Hz goes from about 106 to 94.
            phase += kTwoPi * hum * (1.0f - 0.06f * std::tanh(t / 0.25f)) / rate;
            const float x = swell * (1.6f * (tyresHigh(white) - tyresLow(white)) + 0.12f * static_cast<float>(std::sin(phase)));
            // The angle goes between 0 and a quarter turn, so cos and sin pan at constant power;
            // at t = 0 both sides get about 0.71.
            const float angle = (std::clamp(way * t / 0.8f, -1.0f, 1.0f) + 1.0f) * kTwoPiF / 8.0f;
            // % keeps the sign of a negative left side, hence the added n and second %: frame -100
            // of 288000 becomes 287900.
            const auto at = static_cast<std::size_t>(((centre + j) % static_cast<std::ptrdiff_t>(n) + static_cast<std::ptrdiff_t>(n)) %
                                                     static_cast<std::ptrdiff_t>(n));
            // Added rather than assigned, to keep the noise bed and any neighbouring pass that
            // overlaps.
            clip.samples[at * 2] += x * std::cos(angle);
            clip.samples[at * 2 + 1] += x * std::sin(angle);
        }
    }
    // No FadeEnds here: it would put a gap of silence at the loop's seam.
    Normalize(clip, 0.5f);
    return clip;
}

AudioClip Click(const SynthRecipe& r) {
    Noise noise(r.seed);
    LowPass dull(r.frequency, r.sampleRate);
    AudioClip clip = Mono(r, [&](std::size_t, float t) {
        const float white = noise.Next();
        const float tick = std::sin(kTwoPiF * r.frequency * t) * std::exp(-t / 0.004f);
        // Noise minus its low-passed self leaves the part above the cutoff, and it dies sooner
        // than the tick.
        return tick + 0.5f * (white - dull(white)) * std::exp(-t / 0.0015f);
    });
    FadeEnds(clip, 0.0003f, 0.005f);
    Normalize(clip, 0.6f);
    return clip;
}

AudioClip Beep(const SynthRecipe& r) {
    AudioClip clip = Mono(r, [&](std::size_t, float t) {
        const float x = kTwoPiF * r.frequency * t;
        return std::sin(x) + 0.2f * std::sin(3.0f * x);
    });
    // The tone has no decay of its own, so these fades are what keep its ends from clicking.
    FadeEnds(clip, 0.005f, 0.02f);
    Normalize(clip, 0.6f);
    return clip;
}

AudioClip Purchase(const SynthRecipe& r) {
    // A quick rising major arpeggio with a shimmer on top: something was gained.
    constexpr std::array kSteps{1.0f, 1.25f, 1.5f, 2.0f};
    Noise noise(r.seed);
    LowPass dull(6000.0f, r.sampleRate);
    AudioClip clip = Mono(r, [&](std::size_t, float t) {
        float x = 0.0f;
        // From 784 Hz the notes are 784, 980, 1176 and 1568 Hz, 60 ms apart; the last rings
        // longest.
        for (std::size_t i = 0; i < kSteps.size(); ++i)
            x += Bell(t - 0.06f * static_cast<float>(i), r.frequency * kSteps[i], i + 1 == kSteps.size() ? 0.25f : 0.07f);
        const float white = noise.Next();
        // Silent until 0.16 s, full from 0.17 s, and decaying from 0.18 s, when the top note
        // strikes.
        const float shimmer = (white - dull(white)) * std::exp(-std::max(0.0f, t - 0.18f) / 0.08f) *
                              std::min(1.0f, std::max(0.0f, t - 0.16f) / 0.01f);
        return x + 0.4f * shimmer;
    });
    // The top note is still sounding when the clip ends, so it needs this longer fade out.
    FadeEnds(clip, 0.0f, 0.05f);
    Normalize(clip, 0.7f);
    return clip;
}

// A kind missing here cannot be found by name; a new one also needs its case in DefaultRecipe and
// Synthesize.
constexpr std::array kNames{
    std::pair{std::string_view{"impact"}, Synth::Impact},     std::pair{std::string_view{"coin"}, Synth::Coin},
    std::pair{std::string_view{"ambience"}, Synth::Ambience}, std::pair{std::string_view{"click"}, Synth::Click},
    std::pair{std::string_view{"beep"}, Synth::Beep},         std::pair{std::string_view{"purchase"}, Synth::Purchase},
    std::pair{std::string_view{"music-garage"}, Synth::GarageMusic},
    std::pair{std::string_view{"music-drive"}, Synth::DriveMusic},
};

}  // namespace

SynthRecipe DefaultRecipe(Synth kind) {
    switch (kind) {
        case Synth::Impact: return {kind, 0.4f, 55.0f};
        case Synth::Coin: return {kind, 0.45f, 988.0f};
        case Synth::Ambience: return {kind, 6.0f, 350.0f};
        case Synth::Click: return {kind, 0.03f, 2000.0f};
        case Synth::Beep: return {kind, 0.2f, 880.0f};
        case Synth::Purchase: return {kind, 0.6f, 784.0f};
        // Music at half the rate: soft enough to lose nothing, and made in half the time (at
        // the scene's load) and kept in half the memory.
        case Synth::GarageMusic: return {kind, 9.6f, 100.0f, 24000};
        // 16 s at 90 beats a minute is 24 beats; the garage's 9.6 s at 100 is 16.
        case Synth::DriveMusic: return {kind, 16.0f, 90.0f, 24000};
    }
    return {};
}

std::optional<Synth> SynthNamed(std::string_view name) {
    // The match is exact, case included: "Impact" finds nothing.
    for (const auto& [n, kind] : kNames)
        if (n == name) return kind;
    return std::nullopt;
}

AudioClip Synthesize(const SynthRecipe& recipe) {
    switch (recipe.kind) {
        case Synth::Impact: return Impact(recipe);
        case Synth::Coin: return Coin(recipe);
        case Synth::Ambience: return Ambience(recipe);
        case Synth::Click: return Click(recipe);
        case Synth::Beep: return Beep(recipe);
        case Synth::Purchase: return Purchase(recipe);
        case Synth::GarageMusic: return Music(recipe, MusicStyle::Garage);
        case Synth::DriveMusic: return Music(recipe, MusicStyle::Drive);
    }
    // Reached only by a value outside the enumerators.
    return {};
}

}  // namespace platform::audio

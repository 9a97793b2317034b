#pragma once
// Sounds made at load time from a few numbers, so the game ships no recorded audio.
// Noise comes from a fixed-seed generator: the same recipe gives the same samples, always.
//
//   impact    a low thud that drops towards `frequency`, with a short crack on top
//   coin      two bright bell notes a fourth apart, the first at `frequency`
//   ambience  looping stereo city noise, low-passed at `frequency`, swelling once per loop, with
//             a car passing a street away every two seconds or so
//   click     a tiny tick at `frequency`, for buttons
//   beep      a clean countdown tone at `frequency`
//   purchase  a rising arpeggio from `frequency` with a shimmer, for something bought
//   music-garage, music-drive   looping music at `frequency` beats a minute (music.h)
//
// The engine is not a clip: it is made as it plays (engine_synth.h).
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/audio/clip.h"

namespace platform::audio {

enum class Synth { Impact, Coin, Ambience, Click, Beep, Purchase, GarageMusic, DriveMusic };

struct SynthRecipe {
    Synth kind = Synth::Beep;
    float seconds = 0.2f;     // clip length; looping clips fit whole cycles into it
    float frequency = 880.0f;  // Hz (beats a minute for music), meaning as listed above
    int sampleRate = 48000;
    std::uint32_t seed = 1;
};

// The recipe the clip library uses for "synth:NAME".
SynthRecipe DefaultRecipe(Synth kind);
// "impact" -> Synth::Impact, and so on; nothing for an unknown name.
std::optional<Synth> SynthNamed(std::string_view name);
AudioClip Synthesize(const SynthRecipe& recipe);

}  // namespace platform::audio

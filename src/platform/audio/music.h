#pragma once
// The game's music, written here as notes and played by the synth at load into a looping stereo
// clip: a warm, moving loop for the garage, and a sparser, quieter one under free driving.
// Notes ringing past the loop's end wrap round to its start, so the loop has no seam.
#include "platform/audio/clip.h"
#include "platform/audio/synth.h"

namespace platform::audio {

enum class MusicStyle { Garage, Drive };

// `recipe.frequency` is the tempo in beats a minute; the length is rounded to whole bars.
AudioClip Music(const SynthRecipe& recipe, MusicStyle style);

}  // namespace platform::audio

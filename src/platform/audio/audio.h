#pragma once
// Sound for the game, with no recorded audio needed:
//   - AudioClip, read from WAV files (wav.h) or synthesised at load (synth.h);
//   - ClipLibrary: clip names in scene data ("synth:engine", "sounds/horn.wav") to shared clips;
//   - Mix: the mixer as a plain function over voices and a listener;
//   - AudioDevice: the subsystem that plays every source through SDL2, or silently when headless;
//   - the AudioSource and AudioListener components.
// Axes: +X right, +Y up, +Z forward; metres, seconds.
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip.h"
#include "platform/audio/clip_library.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth.h"
#include "platform/audio/wav.h"

#pragma once
// Sound for the game, with no recorded audio needed:
//   - AudioClip, read from WAV files (wav.h) or synthesised at load (synth.h, music.h);
//   - EngineSynth: the engine's live voice, made as it plays from the revs and the load;
//   - ClipLibrary: clip names in scene data ("synth:coin", "sounds/horn.wav") to shared clips;
//   - Mix and the MasterBus: voices and a listener to samples, through the groups' gains and
//     the limiter (limiter.h), with loudness figures (levels.h);
//   - AudioDevice: the subsystem that plays every source through SDL2, or silently when headless;
//   - the AudioSource and AudioListener components.
// Axes: +X right, +Y up, +Z forward; metres, seconds.
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip.h"
#include "platform/audio/clip_library.h"
#include "platform/audio/engine_synth.h"
#include "platform/audio/levels.h"
#include "platform/audio/limiter.h"
#include "platform/audio/music.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth.h"
#include "platform/audio/wav.h"

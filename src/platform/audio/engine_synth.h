#pragma once
// The engine's voice, made as it plays from the revs and the load (VoiceSettings::revs, load),
// the way an engine makes it: a pulse at every firing (cylinders / 2 a revolution), each with a
// little more or less strength than the last, ringing the exhaust's and the body's resonances;
// a rumble at the crank's own turn; a breath of noise with each pulse. The resonances stay put
// while the firing rate moves, so the note climbs with the revs without sounding sped up.
// Under load the pulses are harder and the intake's roar opens; off the throttle the note
// darkens and, falling from high revs, the exhaust pops now and then.
//
// "synth:engine cylinders=6 seed=3" (clip_library.h) makes one; each voice has its own.
#include <cstdint>
#include <span>

#include "platform/audio/mixer.h"
#include "platform/audio/synth_parts.h"

namespace platform::audio {

class EngineSynth final : public Generator {
public:
    explicit EngineSynth(int cylinders = 4, std::uint32_t seed = 1);
    void Generate(std::span<float> mono, int sampleRate, const VoiceSettings& settings) override;

private:
    // A two-pole resonator (a band-pass biquad, normalised to unit gain at its peak).
    struct Resonance {
        float frequency;
        float q;
        float b0 = 0, a1 = 0, a2 = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        void Tune(int sampleRate);
        float operator()(float x);
    };
    int _cylinders;
    synth::Noise _noise;
    int _tunedFor = 0;
    float _revs = -1.0f;  // glides towards the settings' revs; below 0 until the first buffer
    float _load = 0.0f;
    double _phase = 0.0;  // in firings: the integer part counts them
    float _crank = 0.0f;  // the crank's own turn, 0..1
    float _pulse = 0.0f;  // the strength of the firing under way
    float _pending = 0.0f;  // the part of an impulse that falls on the next sample
    float _breath = 0.0f;   // noise envelope of the last firing
    float _pop = 0.0f;      // an overrun pop's envelope
    Resonance _exhaust{110.0f, 1.6f};
    Resonance _body{380.0f, 2.5f};
    Resonance _intake{1300.0f, 3.0f};
    Resonance _hiss{2600.0f, 1.2f};
};

}  // namespace platform::audio

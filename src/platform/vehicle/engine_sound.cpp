/*
 * Turns the car's speed and throttle into the pitch and volume of an AudioSource each frame.
 * Update looks up both the source and the car anew every time, while ToneFor does the mapping from
 * plain numbers and the four tuning fields.
 */
#include "platform/vehicle/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/vehicle/vehicle_controller.h"

namespace platform::vehicle {

void EngineSound::Reflect(TypeBuilder<EngineSound>& type) {
    type.Field("silent", &EngineSound::silent)
        .Field("idlePitch", &EngineSound::idlePitch)
        .Field("topPitch", &EngineSound::topPitch)
        .Field("idleVolume", &EngineSound::idleVolume)
        .Field("fullVolume", &EngineSound::fullVolume);
}

AudioSource* EngineSound::Source() const { return gameObject().GetComponent<AudioSource>(); }

EngineSound::Tone EngineSound::ToneFor(float speedShare, float throttle) const {
    // A negative share sounds like the positive one, and beyond top speed the pitch stays at
    // topPitch.
    const float revs = std::clamp(std::abs(speedShare), 0.0f, 1.0f);
    // The larger of the two counts: at half speed off the throttle the load is 0.5, so the default
    // volumes give 0.35 + 0.5 * 0.65 = 0.675.
    const float load = std::max(std::clamp(std::abs(throttle), 0.0f, 1.0f), revs);
    return {std::lerp(idlePitch, topPitch, revs), std::lerp(idleVolume, fullVolume, load)};
}

void EngineSound::Update() {
    AudioSource* source = Source();
    if (!source || !source->isActiveAndEnabled()) return;
    if (silent) {
        if (source->isPlaying()) source->Stop();
        return;
    }
    // Started here rather than when enabled: the source may come later on the object.
    if (!source->isPlaying()) {
        source->loop = true;
        source->Play();
    }
    const VehicleController* car = gameObject().GetComponentInParent<VehicleController>();
    // The guard avoids dividing by a top speed of zero; the idle pitch plays instead.
    const float share = car && car->topSpeedKmh > 0.0f ? car->SpeedKmh() / car->topSpeedKmh : 0.0f;
    const Tone tone = ToneFor(share, car ? car->throttle() : 0.0f);
    source->pitch = tone.pitch;
    source->volume = tone.volume;
}

void EngineSound::OnDisable() {
    if (AudioSource* source = Source()) source->Stop();
}

}  // namespace platform::vehicle

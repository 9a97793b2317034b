#include "platform/vehicle/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/runtime/engine.h"
#include "platform/vehicle/vehicle_controller.h"

namespace platform::vehicle {
namespace {

constexpr float kShiftSeconds = 0.18f;
constexpr float kLaunchRpm = 2400.0f;  // what a slipping clutch holds when pulling away

}  // namespace

void EngineSound::Reflect(TypeBuilder<EngineSound>& type) {
    type.Field("silent", &EngineSound::silent)
        .Field("idleRpm", &EngineSound::idleRpm)
        .Field("shiftRpm", &EngineSound::shiftRpm)
        .Field("gears", &EngineSound::gears)
        .Field("idleVolume", &EngineSound::idleVolume)
        .Field("fullVolume", &EngineSound::fullVolume);
}

AudioSource* EngineSound::Source() const { return gameObject().GetComponent<AudioSource>(); }

EngineSound::State EngineSound::Step(State s, float speedShare, float throttle, float seconds) const {
    const int count = std::max(1, gears);
    const float share = std::clamp(std::abs(speedShare), 0.0f, 1.2f);
    const float pedal = std::clamp(throttle, 0.0f, 1.0f);
    // Gear g tops out at g / count of the top speed, where the revs reach shiftRpm.
    const auto geared = [&](int gear) { return share * static_cast<float>(count) / static_cast<float>(gear) * shiftRpm; };
    s.gear = std::clamp(s.gear, 1, count);
    s.shifting = std::max(0.0f, s.shifting - seconds);
    const float upAt = shiftRpm * (0.7f + 0.3f * pedal);
    if (s.gear < count && geared(s.gear) > upAt) {
        ++s.gear;
        s.shifting = kShiftSeconds;
    } else if (s.gear > 1 && geared(s.gear - 1) < upAt * 0.7f) {
        --s.gear;
        s.shifting = kShiftSeconds;
    }
    const float load = s.shifting > 0.0f ? 0.0f : pedal;
    // The clutch slips below the gear's own revs, so the throttle raises them standing too.
    const float wanted = std::max(geared(s.gear) + 350.0f * load, idleRpm + (kLaunchRpm - idleRpm) * load * (1.0f - share * 4.0f));
    const float target = std::clamp(wanted, idleRpm, shiftRpm * 1.15f);
    if (s.rpm <= 0.0f) s.rpm = target;
    // The revs rise faster than they fall, and a change snaps them over.
    const float tau = s.shifting > 0.0f ? 0.06f : (target > s.rpm ? 0.12f : 0.25f);
    s.rpm += (target - s.rpm) * (1.0f - std::exp(-seconds / tau));
    s.load += (load - s.load) * (1.0f - std::exp(-seconds / 0.08f));
    return s;
}

void EngineSound::Update() {
    AudioSource* source = Source();
    if (!source || !source->isActiveAndEnabled()) return;
    if (silent) {
        if (source->isPlaying()) source->Stop();
        return;
    }
    const VehicleController* car = gameObject().GetComponentInParent<VehicleController>();
    const float speed = car ? car->SpeedKmh() : 0.0f;
    const float top = car ? (car->reversing() ? car->reverseTopSpeedKmh : car->topSpeedKmh) : 0.0f;
    const float throttle = car ? car->throttle() : 0.0f;
    // The pedal that drives the car the way it goes; braking is no load.
    const float pedal = car && car->reversing() ? -throttle : throttle;
    _state = Step(_state, top > 0.0f ? speed / top : 0.0f, pedal, engine().time().deltaTime());
    source->revs = _state.rpm;
    source->load = _state.load;
    source->pitch = 1.0f;
    const float revsShare = std::clamp((_state.rpm - idleRpm) / std::max(shiftRpm - idleRpm, 1.0f), 0.0f, 1.0f);
    source->volume = std::lerp(idleVolume, fullVolume, std::max(_state.load, 0.6f * revsShare));
    // Started here rather than when enabled: the source may come later on the object, and the
    // first buffer should already have the revs.
    if (!source->isPlaying()) {
        source->loop = true;
        source->Play();
    }
}

void EngineSound::OnDisable() {
    if (AudioSource* source = Source()) source->Stop();
    _state = State{};
}

}  // namespace platform::vehicle

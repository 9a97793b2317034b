#pragma once
// The engine's note: a looped live sound (engine_synth.h) on an AudioSource of the same object,
// fed every frame with the revs and the load of a gearbox the sound keeps for itself (the car
// template drives its wheels with no gears). The revs climb through each gear with the speed and
// drop a step at each change; the throttle raises them a little and hardens the note, letting
// go darkens it. The car is the VehicleController on this object or above it.
//
//   {"type": "AudioSource", "clip": "synth:engine", "loop": true, "playOnAwake": false},
//   {"type": "EngineSound"}
//
// Garage cars are silent: set `silent`, or disable the component, which stops the sound.
#include "platform/runtime/registry.h"

namespace platform {
class AudioSource;
}

namespace platform::vehicle {

class VehicleController;

class EngineSound : public Component {
public:
    static constexpr std::string_view TypeName = "EngineSound";
    static void Reflect(TypeBuilder<EngineSound>& type);

    bool silent = false;
    float idleRpm = 850.0f;
    float shiftRpm = 5200.0f;  // changes up here at full throttle, earlier when cruising
    int gears = 4;             // spread evenly up to the car's top speed
    float idleVolume = 0.7f;   // standing, off the throttle
    float fullVolume = 1.0f;   // at full throttle

    // The gearbox and the note it gives, advanced by `seconds`.
    struct State {
        int gear = 1;
        float rpm = 0.0f;
        float load = 0.0f;
        float shifting = 0.0f;  // seconds of a gear change left (the throttle lifts meanwhile)
    };
    // speedShare: the speed as a share of the top speed (of reverse, when reversing); throttle
    // 0..1 is the pedal that drives the car in the way it goes.
    State Step(State state, float speedShare, float throttle, float seconds) const;
    const State& state() const { return _state; }

    void Update() override;
    void OnDisable() override;

private:
    AudioSource* Source() const;
    State _state{1, 0.0f, 0.0f, 0.0f};
};

}  // namespace platform::vehicle

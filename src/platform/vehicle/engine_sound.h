#pragma once
// The engine's hum: a looped AudioSource on the same object whose pitch follows the car's speed
// and whose volume follows the throttle (and the speed, while coasting). The car is the
// VehicleController on this object or above it.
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
    float idlePitch = 0.8f;  // standing
    float topPitch = 2.2f;   // at the car's top speed
    float idleVolume = 0.35f;  // standing, off the throttle
    float fullVolume = 1.0f;   // at full throttle or top speed

    struct Tone {
        float pitch;
        float volume;
    };
    // speedShare: the speed as a share of the top speed; throttle -1..1.
    Tone ToneFor(float speedShare, float throttle) const;

    void Update() override;
    void OnDisable() override;

private:
    AudioSource* Source() const;
};

}  // namespace platform::vehicle

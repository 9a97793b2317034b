#pragma once
// An obstacle that answers the player's car: a cone or a barrier sparks and thuds when the car
// hits it, and is cleared away once the car has driven off after a hit.
//
//   {"name": "Cone", "scale": [0.1, 0.1, 0.1], "components": [
//      {"type": "BoxCollider", ...}, {"type": "AudioSource", "playOnAwake": false},
//      {"type": "ParticleSystem"},
//      {"type": "Kelvaro::Game::CollidableObject", "_sounds": ["synth:impact", "synth:impact seed=2"]}]}
//
// On its first frame it adds a trigger sphere of SphereRadius in the object's own units (the
// object's scale sizes it in the world); once the car has hit the obstacle, the car leaving that
// sphere destroys the obstacle. Each hit bursts the particles; a hit while no impact sound plays
// plays the next clip of `_sounds`, and the list is not restarted once used up.
// The sphere is a trigger: it never blocks, never carries a wheel and never counts as a touch.
// A light obstacle with a Rigidbody of its own is knocked aside by the hit and, KnockedSeconds
// later, lets that car pass through it, so a cone shoved ahead of a bumper never holds the car.
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/physics/components/collider.h"
#include "platform/physics/components/rigidbody.h"
#include "platform/render/effects.h"
#include "platform/runtime/registry.h"

namespace Kelvaro::Game {

class CollidableObject : public platform::Component {
public:
    static constexpr std::string_view TypeName = "Kelvaro::Game::CollidableObject";
    static void Reflect(platform::TypeBuilder<CollidableObject>& type);

    static constexpr std::string_view CollideTag = "Player";
    static constexpr float SphereRadius = 100.0f;
    static constexpr double KnockedSeconds = 0.4;

    void Start() override;
    void OnCollisionEnter(const platform::Collision& collision) override;
    void OnTriggerExit(platform::Collider& other) override;

private:
    void GetComponents();
    void SetSphereCollider();
    void PlayEffects();
    platform::TimedRoutine PlaySound();
    platform::TimedRoutine LetThrough(platform::Ref<platform::Rigidbody> car);
    // The clip at _soundIndex, moving the index on; empty once every clip has been played.
    std::string GetNextClip();
    // The clip's length in seconds; 0 without a sound device.
    double ClipLength(const std::string& clip) const;

    std::vector<std::string> _sounds;
    platform::Ref<platform::AudioSource> _soundSource;
    int _soundIndex = 0;
    platform::Ref<platform::ParticleSystem> _particles;
    bool _isPlayingSound = false;
    bool _wasCollision = false;
    platform::Ref<platform::SphereCollider> _sphereCollider;
};

}  // namespace Kelvaro::Game

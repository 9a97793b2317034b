/*
 * Makes a roadside object react to being hit and then vanish. A collision with a tagged object
 * sets `_wasCollision`, plays the particles and the next sound, and after a delay lets the two
 * bodies pass through each other. The trigger sphere added at start then notices the tagged object
 * leaving, and destroys this one if it had been hit.
 */
#include "game/collidable_object.h"

#include "platform/base/log.h"
#include "platform/audio/audio_device.h"
#include "platform/runtime/engine.h"

namespace Kelvaro::Game {

void CollidableObject::Reflect(platform::TypeBuilder<CollidableObject>& type) {
    type.Field("_sounds", &CollidableObject::_sounds);
}

void CollidableObject::Start() {
    GetComponents();
    SetSphereCollider();
}

void CollidableObject::GetComponents() {
    _soundSource = gameObject().GetComponent<platform::AudioSource>();
    _particles = gameObject().GetComponent<platform::ParticleSystem>();
    // It still answers without them, only silently or without sparks: say so, to get it mended.
    if (!_soundSource && !_sounds.empty())
        engine().log().Warning(gameObject().Path() + ": CollidableObject has sounds but no AudioSource");
    if (!_particles) engine().log().Warning(gameObject().Path() + ": CollidableObject has no ParticleSystem");
}

void CollidableObject::SetSphereCollider() {
    auto& sphere = gameObject().AddComponent<platform::SphereCollider>();
    sphere.radius = SphereRadius;
    // As a trigger the sphere pushes nothing; it is there for OnTriggerExit.
    sphere.isTrigger = true;
    _sphereCollider = &sphere;
}

void CollidableObject::OnCollisionEnter(const platform::Collision& collision) {
    if (!collision.gameObject->CompareTag(CollideTag)) return;
    _wasCollision = true;
    PlayEffects();
    // Both sides need a rigidbody, since ignoring is set between two bodies.
    if (collision.rigidbody && gameObject().GetComponent<platform::Rigidbody>())
        StartRoutine(LetThrough(platform::Ref<platform::Rigidbody>(collision.rigidbody)));
}

platform::TimedRoutine CollidableObject::LetThrough(platform::Ref<platform::Rigidbody> car) {
    co_await platform::WaitForSeconds{KnockedSeconds};
    // Looked up again after the wait, as either body may have gone meanwhile; the Ref covers the
    // other one.
    platform::Rigidbody* own = gameObject().GetComponent<platform::Rigidbody>();
    if (own && car) own->IgnoreCollisionsWith(*car);
}

void CollidableObject::PlayEffects() {
    if (platform::ParticleSystem* particles = _particles.get()) particles->Play();
    engine().log().Info(_isPlayingSound ? "True" : "False");
    // The particles restart on each hit, but a sound still playing is left to finish.
    if (!_isPlayingSound) StartRoutine(PlaySound());
}

platform::TimedRoutine CollidableObject::PlaySound() {
    const std::string clip = GetNextClip();
    if (clip.empty()) co_return;
    platform::AudioSource* source = _soundSource.get();
    if (source) {
        source->clip = clip;
        source->Play();
    }
    // Raised even without an AudioSource, and only once there is a clip, so an exhausted list does
    // not hold it up.
    _isPlayingSound = true;
    co_await platform::WaitForSeconds{ClipLength(clip)};
    _isPlayingSound = false;
}

std::string CollidableObject::GetNextClip() {
    // Each clip is handed out once, in list order: with two sounds, index 0 and 1 give a clip, and
    // from 2 on the result is empty.
    if (_soundIndex < 0 || _soundIndex >= static_cast<int>(_sounds.size())) return {};
    return _sounds[static_cast<std::size_t>(_soundIndex++)];
}

double CollidableObject::ClipLength(const std::string& clip) const {
    auto* device = engine().subsystem<platform::audio::AudioDevice>();
    const platform::audio::ClipRef found = device ? device->clips().Get(clip) : nullptr;
    // An unknown clip or a lack of audio device counts as 0 seconds, so the wait does not block
    // the next sound.
    return found ? found->length() : 0.0;
}

void CollidableObject::OnTriggerExit(platform::Collider& other) {
    // Merely passing through the sphere is not enough; without the earlier hit the object stays.
    if (other.gameObject().CompareTag(CollideTag) && _wasCollision) engine().Destroy(gameObject());
}

}  // namespace Kelvaro::Game

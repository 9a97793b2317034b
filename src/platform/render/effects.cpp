/*
 * Emits and moves particles, and names the fields of the image effects for scene data. Play opens
 * a period of emission and fires a burst; Update then ages and moves what is alive, drops what has
 * expired and emits at the steady rate through the same Emit. Stop ends emission only: particles
 * already alive live out their lifetime.
 */
#include "platform/render/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/render/components.h"
#include "platform/runtime/engine.h"

namespace platform {

void BloomEffect::Reflect(TypeBuilder<BloomEffect>& type) {
    type.Field("strength", &BloomEffect::strength).Field("threshold", &BloomEffect::threshold);
}

void LightShaftsEffect::Reflect(TypeBuilder<LightShaftsEffect>& type) {
    type.Field("strength", &LightShaftsEffect::strength);
}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& type) {
    type.Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("loop", &ParticleSystem::loop)
        .Field("duration", &ParticleSystem::duration)
        .Field("rate", &ParticleSystem::rate)
        .Field("burst", &ParticleSystem::burst)
        .Field("lifetime", &ParticleSystem::lifetime)
        .Field("speed", &ParticleSystem::speed)
        .Field("spread", &ParticleSystem::spread)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("additive", &ParticleSystem::additive)
        .Operation("Play", &ParticleSystem::Play)
        .Operation("Stop", &ParticleSystem::Stop)
        .Operation("Emit", &ParticleSystem::Emit);
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    // loop is copied here, so changing it during a play has no effect until the next Play.
    _loopingNow = loop;
    _emitting = loop ? 0.0f : duration;
    Emit(burst);
}

void ParticleSystem::Stop() {
    _loopingNow = false;
    _emitting = 0.0f;
}

float ParticleSystem::Random() {
    // xorshift32: the same sparks every run.
    _seed ^= _seed << 13;
    _seed ^= _seed >> 17;
    _seed ^= _seed << 5;
    // The low 24 bits give a value from 0 to 1, both ends included.
    return static_cast<float>(_seed & 0xffffff) / static_cast<float>(0xffffff);
}

void ParticleSystem::Emit(int count) {
    const Vec3 origin = transform().position();
    const Quat rotation = transform().rotation();
    for (int i = 0; i < count; ++i) {
        const float angle = Random() * 6.2831853f;
        // Tilt is measured from local up and reaches 90 degrees at spread 1. The speed below
        // varies from 60 to 100 percent: 1.8 to 3 for speed 3.
        const float tilt = Random() * spread * 1.5707963f;
        const Vec3 local{std::sin(tilt) * std::cos(angle), std::cos(tilt), std::sin(tilt) * std::sin(angle)};
        _particles.push_back({origin, rotation * local * speed * (0.6f + 0.4f * Random()), 0.0f});
    }
}

void ParticleSystem::OnEnable() { engine().NoteDrawnChange(); }
void ParticleSystem::OnDisable() { engine().NoteDrawnChange(); }

void ParticleSystem::Update() {
    const float dt = engine().time().deltaTime();
    for (Live& p : _particles) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(_particles, [&](const Live& p) { return p.age >= lifetime; });
    if (!isPlaying() || rate <= 0.0f) return;
    _carry += rate * dt;
    // Whole particles are emitted and the fraction is kept: at 40 per second and a step of 0.0625
    // s, 2.5 are due, 2 are emitted, and the 0.5 left makes the next step emit 3.
    const int due = static_cast<int>(_carry);
    _carry -= static_cast<float>(due);
    Emit(due);
    if (!_loopingNow) _emitting = std::max(0.0f, _emitting - dt);
}

}  // namespace platform

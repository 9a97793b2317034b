#pragma once
// Image effects on a camera: bloom and light shafts. Enabling or disabling the
// component switches the effect; the renderer runs them as post passes.
#include "platform/runtime/registry.h"

namespace platform {

class BloomEffect : public Component {
public:
    static constexpr std::string_view TypeName = "BloomEffect";
    static void Reflect(TypeBuilder<BloomEffect>& type);
    float strength = 0.8f;
    float threshold = 0.9f;
};

class LightShaftsEffect : public Component {
public:
    static constexpr std::string_view TypeName = "LightShaftsEffect";
    static void Reflect(TypeBuilder<LightShaftsEffect>& type);
    float strength = 0.6f;
};

// Billboards emitted from the object: a steady rate while playing, and bursts.
class ParticleSystem : public Component {
public:
    static constexpr std::string_view TypeName = "ParticleSystem";
    static void Reflect(TypeBuilder<ParticleSystem>& type);

    bool playOnAwake = false;
    bool loop = false;
    float duration = 1.0f;  // seconds of emission per play when not looping
    float rate = 0.0f;      // particles per second while emitting
    int burst = 12;         // particles at the start of each play
    float lifetime = 0.8f;
    float speed = 3.0f;
    float spread = 1.0f;  // 0: along the object's up; 1: every direction of the upper half
    float gravity = 4.0f;
    float startSize = 0.25f;
    float endSize = 0.05f;
    Color startColor{1.0f, 0.85f, 0.4f, 1.0f};
    Color endColor{1.0f, 0.3f, 0.1f, 0.0f};
    bool additive = true;

    void Play();
    void Stop();
    void Emit(int count);
    bool isPlaying() const { return _emitting > 0.0f || _loopingNow; }
    std::size_t particleCount() const { return _particles.size(); }

    struct Live {
        Vec3 position;
        Vec3 velocity;
        float age;
    };
    const std::vector<Live>& particles() const { return _particles; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    float Random();  // deterministic, per system

    std::vector<Live> _particles;
    float _emitting = 0.0f;  // seconds of emission left
    bool _loopingNow = false;
    float _carry = 0.0f;  // fractional particles owed by the rate
    std::uint32_t _seed = 0x9e3779b9u;
};

}  // namespace platform

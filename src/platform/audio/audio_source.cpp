#include "platform/audio/audio_source.h"

#include "platform/base/log.h"
#include "platform/audio/audio_device.h"

namespace platform {

void AudioSource::Reflect(TypeBuilder<AudioSource>& type) {
    type.Field("clip", &AudioSource::clip)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop);
}

audio::AudioDevice* AudioSource::Device() const {
    audio::AudioDevice* device = engine().subsystem<audio::AudioDevice>();
    if (device && !isActiveAndEnabled()) {
        engine().log().Warning("AudioSource on " + gameObject().Path() + " cannot play while it is disabled");
        return nullptr;
    }
    return device;
}

void AudioSource::Play() {
    audio::AudioDevice* device = Device();
    if (!device) return;
    device->SetPaused(*this, false);
    if (_state == State::Paused) {
        _state = State::Playing;
        return;
    }
    // A source may exist only for its one-shots.
    if (clip.empty()) return;
    audio::ClipRef sound = device->clips().Get(clip);
    if (!sound) return;
    _state = device->Start(*this, std::move(sound), false, 1.0f) ? State::Playing : State::Stopped;
    _time = 0.0f;
}

void AudioSource::Stop() {
    if (auto* device = engine().subsystem<audio::AudioDevice>()) device->Stop(*this);
    _state = State::Stopped;
    _time = 0.0f;
}

void AudioSource::Pause() {
    if (auto* device = engine().subsystem<audio::AudioDevice>()) device->SetPaused(*this, true);
    if (_state == State::Playing) _state = State::Paused;
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    audio::AudioDevice* device = Device();
    if (!device) return;
    if (audio::ClipRef sound = device->clips().Get(clipName)) device->Start(*this, std::move(sound), true, volumeScale);
}

void AudioSource::PlayClipAtPoint(Engine& engine, const std::string& clipName, const Vec3& position, float volume) {
    auto* device = engine.subsystem<audio::AudioDevice>();
    if (!device) return;
    if (audio::ClipRef sound = device->clips().Get(clipName)) device->PlayAt(std::move(sound), position, volume);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

audio::VoiceSettings AudioSource::Settings() const {
    return {volume, pitch, spatialBlend, minDistance, maxDistance, transform().position(), loop};
}

void AudioSource::Heard(bool ended, float seconds) {
    if (ended) {
        _state = State::Stopped;
        _time = 0.0f;
    } else {
        _time = seconds;
    }
}

void AudioListener::OnEnable() {
    if (auto* device = engine().subsystem<audio::AudioDevice>()) device->AddListener(*this);
}

void AudioListener::OnDisable() {
    if (auto* device = engine().subsystem<audio::AudioDevice>()) device->RemoveListener(*this);
}

}  // namespace platform

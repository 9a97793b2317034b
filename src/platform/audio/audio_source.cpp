/*
 * Turns calls on a component into voices of the engine's AudioDevice and keeps the clip's state
 * and time for callers to ask. Play and PlayOneShot go through Device, which refuses a disabled
 * source, and then hand over a voice. Settings and Heard are the link afterwards: the first gives
 * the device the current values, the second takes in how far the clip got. One-shots never touch
 * the state or the time.
 */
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
        .Field("group", &AudioSource::group)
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
    // Acts on the whole source, so one-shots held by Pause resume too, even when there is no clip
    // and Play returns below.
    device->SetPaused(*this, false);
    if (_state == State::Paused) {
        _state = State::Playing;
        return;
    }
    // A source may exist only for its one-shots.
    if (clip.empty()) return;
    audio::Voice voice;
    std::string error;
    // Null with no error means that the name is not a live sound, and the clip library is tried
    // next.
    voice.generator = audio::MakeLiveSound(clip, error);
    if (!error.empty()) {
        engine().log().Warning("Audio clip '" + clip + "': " + error);
        return;
    }
    if (!voice.generator && !(voice.clip = device->clips().Get(clip))) return;
    _state = device->Start(*this, std::move(voice), false, 1.0f) ? State::Playing : State::Stopped;
    _time = 0.0f;
}

void AudioSource::Stop() {
    // Device() would refuse a source that is already disabled, so the device is fetched directly.
    if (auto* device = engine().subsystem<audio::AudioDevice>()) device->Stop(*this);
    _state = State::Stopped;
    _time = 0.0f;
}

void AudioSource::Pause() {
    if (auto* device = engine().subsystem<audio::AudioDevice>()) device->SetPaused(*this, true);
    // A stopped source stays stopped, so that the next Play starts its clip instead of taking the
    // resume branch.
    if (_state == State::Playing) _state = State::Paused;
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    audio::AudioDevice* device = Device();
    if (!device) return;
    audio::Voice voice;
    if ((voice.clip = device->clips().Get(clipName))) {
        // The group follows the one-shot's own name: with group Auto, "synth:click" on a source
        // whose clip is "synth:ambience" goes to Ui, not Ambience.
        voice.settings.group = GroupFor(clipName);
        device->Start(*this, std::move(voice), true, volumeScale);
    }
}

void AudioSource::PlayClipAtPoint(Engine& engine, const std::string& clipName, const Vec3& position, float volume) {
    auto* device = engine.subsystem<audio::AudioDevice>();
    if (!device) return;
    if (audio::ClipRef sound = device->clips().Get(clipName))
        device->PlayAt(std::move(sound), {.volume = volume, .spatialBlend = 1.0f, .position = position,
                                          .group = audio::GroupOfSound(clipName)});
}

void AudioSource::PlayClip2D(Engine& engine, const std::string& clipName, float volume) {
    auto* device = engine.subsystem<audio::AudioDevice>();
    if (!device) return;
    if (audio::ClipRef sound = device->clips().Get(clipName))
        device->PlayAt(std::move(sound), {.volume = volume, .group = audio::GroupOfSound(clipName)});
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

audio::Group AudioSource::GroupFor(std::string_view sound) const {
    // Auto is 0 in SoundGroup, so the cast relies on audio::Group having the same order without
    // it: Music is 4 and becomes 3.
    return group == SoundGroup::Auto ? audio::GroupOfSound(sound) : static_cast<audio::Group>(static_cast<int>(group) - 1);
}

audio::VoiceSettings AudioSource::Settings() const {
    // Filled by position, so the order must match the fields of VoiceSettings.
    return {volume, pitch, spatialBlend, minDistance, maxDistance, transform().position(), loop, GroupFor(clip), revs, load};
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

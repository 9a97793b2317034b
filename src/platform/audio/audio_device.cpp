#include "platform/audio/audio_device.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include <SDL_thread.h>

#include "platform/base/log.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sdl_output.h"

namespace platform::audio {
namespace {

// Headless runs: mixes what a sound card would have played in the frame's time, and drops it.
class SilentOutput final : public AudioOutput {
public:
    explicit SilentOutput(AudioDevice& mix) : _mix(&mix) {}

    std::string_view name() const override { return "silent"; }
    int sampleRate() const override { return kRate; }
    void Advance(float realSeconds) override {
        // Whole frames only; the remainder carries over, so long runs keep exact time.
        _owed += std::max(0.0, static_cast<double>(realSeconds)) * kRate;
        const double frames = std::floor(_owed);
        _owed -= frames;
        // In buffers of a sound card's size, so settings ramp the same as on one.
        for (auto left = static_cast<std::size_t>(frames); left > 0;) {
            const std::size_t n = std::min(left, kBufferFrames);
            _mix->Render(std::span(_buffer).first(n * 2), kRate);
            left -= n;
        }
    }

private:
    static constexpr int kRate = 48000;
    static constexpr std::size_t kBufferFrames = 512;
    AudioDevice* _mix;
    double _owed = 0.0;
    std::array<float, kBufferFrames * 2> _buffer{};
};

}  // namespace

AudioDevice::AudioDevice(Engine& engine, OutputChoice choice)
    : _engine(&engine), _clips(engine.assets(), engine.log()) {
    // Room for every voice up front: adding one never reallocates while the output waits on the lock.
    _voices.reserve(kMaxVoices);
    _tracks.reserve(kMaxVoices);
    // Opening a sound device can take a tenth of a second (more when there is none to find), so
    // the speakers wait for OpenSpeakers; until then the silent output keeps playback moving.
    _speakersWanted = choice == OutputChoice::Speakers;
    _output = std::make_unique<SilentOutput>(*this);
    if (!_speakersWanted) LogOutput();
}

void AudioDevice::OpenSpeakers() {
    if (!std::exchange(_speakersWanted, false)) return;
    _opening = std::async(std::launch::async, [this] {
        Opened opened;
        opened.output = OpenSdlOutput(*this, opened.warnings);
        // SDL keeps error text per thread and frees it only for threads it made itself.
        SDL_TLSCleanup();
        return opened;
    });
}

// On the main thread, so the log lines and the switch of outputs happen between frames.
void AudioDevice::TakeOpenedSpeakers() {
    if (!_opening.valid() || _opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    Opened opened = _opening.get();
    for (const std::string& warning : opened.warnings) _engine->log().Warning(warning);
    if (opened.output) {
        _output = std::move(opened.output);
        _output->Start();
    }
    LogOutput();
}

void AudioDevice::LogOutput() const {
    _engine->log().Info("Audio output: " + std::string(_output->name()) + " at " + std::to_string(_output->sampleRate()) +
                        " Hz");
}

AudioDevice::~AudioDevice() = default;

void AudioDevice::Simulate(float) {
    TakeOpenedSpeakers();
    PushSettings();
    _output->Advance(_engine->time().unscaledDeltaTime());
    CollectPlayback();
}

void AudioDevice::Render(std::span<float> out, int sampleRate) {
    std::lock_guard lock(_mutex);
    Mix(_voices, _listener, sampleRate, out);
    if (_muted) std::fill(out.begin(), out.end(), 0.0f);
}

void AudioDevice::SetMuted(bool muted) {
    std::lock_guard lock(_mutex);
    _muted = muted;
}

bool AudioDevice::muted() const {
    std::lock_guard lock(_mutex);
    return _muted;
}

void AudioDevice::PlayAt(ClipRef clip, const Vec3& position, float volume) {
    Voice voice;
    voice.clip = std::move(clip);
    voice.settings.volume = volume;
    voice.settings.spatialBlend = 1.0f;
    voice.settings.position = position;
    Add(std::move(voice), Track{nullptr, true, volume});
}

bool AudioDevice::Start(AudioSource& owner, ClipRef clip, bool oneShot, float volume) {
    const Track track{&owner, oneShot, volume};
    if (!oneShot) {
        // The clip restarts: the voice playing it fades out on its own.
        std::lock_guard lock(_mutex);
        for (std::size_t i = 0; i < _tracks.size(); ++i)
            if (_tracks[i].owner == &owner && !_tracks[i].oneShot) {
                _voices[i].stopping = true;
                _tracks[i].owner = nullptr;
            }
    }
    Voice voice;
    voice.clip = std::move(clip);
    voice.settings = SettingsOf(track);
    return Add(std::move(voice), track);
}

bool AudioDevice::Add(Voice voice, Track track) {
    {
        std::lock_guard lock(_mutex);
        if (_voices.size() < kMaxVoices) {
            _voices.push_back(std::move(voice));
            _tracks.push_back(track);
            return true;
        }
    }
    if (!std::exchange(_warnedFull, true))
        _engine->log().Warning("Audio: " + std::to_string(kMaxVoices) + " voices already play; new sounds are dropped");
    return false;
}

void AudioDevice::SetPaused(const AudioSource& owner, bool paused) {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < _tracks.size(); ++i)
        if (_tracks[i].owner == &owner) _voices[i].paused = paused;
}

void AudioDevice::Stop(const AudioSource& owner) {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < _tracks.size(); ++i)
        if (_tracks[i].owner == &owner) {
            _voices[i].stopping = true;
            _tracks[i].owner = nullptr;
        }
}

void AudioDevice::AddListener(AudioListener& listener) { _listeners.push_back(&listener); }

void AudioDevice::RemoveListener(const AudioListener& listener) { std::erase(_listeners, &listener); }

VoiceSettings AudioDevice::SettingsOf(const Track& track) const {
    VoiceSettings settings = track.owner->Settings();
    if (track.oneShot) {
        settings.volume *= track.volume;
        settings.loop = false;
    }
    return settings;
}

void AudioDevice::PushSettings() {
    ListenerPose pose;
    if (!_listeners.empty()) {
        const Transform& ears = _listeners.back()->transform();
        pose = {ears.position(), ears.right()};
    }
    std::lock_guard lock(_mutex);
    _listener = pose;
    for (std::size_t i = 0; i < _tracks.size(); ++i)
        if (_tracks[i].owner) _voices[i].settings = SettingsOf(_tracks[i]);
}

void AudioDevice::CollectPlayback() {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < _voices.size();) {
        const Voice& voice = _voices[i];
        const Track& track = _tracks[i];
        if (track.owner && !track.oneShot)
            track.owner->Heard(voice.ended, static_cast<float>(voice.cursor / voice.clip->sampleRate));
        if (voice.ended) {
            _voices.erase(_voices.begin() + static_cast<std::ptrdiff_t>(i));
            _tracks.erase(_tracks.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace platform::audio

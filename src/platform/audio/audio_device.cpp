#include "platform/audio/audio_device.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <string>
#include <utility>

#include <SDL_thread.h>

#include "platform/base/log.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/sdl_output.h"
#include "platform/prefs/preference_store.h"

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

AudioDevice::AudioDevice(Engine& engine, OutputChoice choice, SpeakerOpener opener)
    : _engine(&engine), _clips(engine.assets(), engine.log()), _opener(opener ? std::move(opener) : SpeakerOpener(&OpenSdlOutput)) {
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
    if (std::exchange(_speakersWanted, false)) LookForSpeakers(true);
}

void AudioDevice::LookForSpeakers(bool firstTime) {
    // A browser's sound is reached from the page's own thread only: there the device opens
    // when the next frame takes it.
#if defined(__EMSCRIPTEN__)
    constexpr auto kWhere = std::launch::deferred;
#else
    constexpr auto kWhere = std::launch::async;
#endif
    _opening = std::async(kWhere, [this, firstTime] {
        Opened opened;
        opened.output = _opener(*this, firstTime, opened.warnings);
        // SDL keeps error text per thread and frees it only for threads it made itself.
        SDL_TLSCleanup();
        return opened;
    });
}

// Main thread. The lost device's output goes at once (its thread may be gone with it); after
// that the device is looked for every kRetrySeconds, quietly, until it opens.
void AudioDevice::WatchForLoss(float realSeconds) {
    if (!_speakersLost && _output->lost()) {
        _engine->log().Warning("Audio: the sound device was lost (" + std::string(_output->name()) +
                               "); sound goes on silently until it comes back");
        _output = std::make_unique<SilentOutput>(*this);  // unlocked: closing waits for the mixing thread
        _speakersLost = true;
        _retryIn = 0.0f;
    }
    if (!_speakersLost || _opening.valid()) return;
    _retryIn -= realSeconds;
    if (_retryIn > 0.0f) return;
    _retryIn = kRetrySeconds;
    LookForSpeakers(false);
}

// On the main thread, so the log lines and the switch of outputs happen between frames.
void AudioDevice::TakeOpenedSpeakers() {
    if (!_opening.valid() || _opening.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return;
    Opened opened = _opening.get();
    // While the lost device stays away, each try says nothing.
    if (_speakersLost && !opened.output) return;
    for (const std::string& warning : opened.warnings) _engine->log().Warning(warning);
    if (opened.output) {
        _output = std::move(opened.output);
        _output->Start();
        if (std::exchange(_speakersLost, false)) _engine->log().Info("Audio: the sound device is back");
    }
    LogOutput();
}

void AudioDevice::LogOutput() const {
    _engine->log().Info("Audio output: " + std::string(_output->name()) + " at " + std::to_string(_output->sampleRate()) +
                        " Hz");
}

AudioDevice::~AudioDevice() = default;

void AudioDevice::Simulate(float) {
    const float realSeconds = _engine->time().unscaledDeltaTime();
    TakeOpenedSpeakers();
    WatchForLoss(realSeconds);
    PushSettings();
    _output->Advance(realSeconds);
    CollectPlayback();
    if (_logLevels) LogMeteredSeconds();
}

void AudioDevice::Render(std::span<float> out, int sampleRate) {
    std::lock_guard lock(_mutex);
    _bus.Mix(_voices, _listener, sampleRate, out);
    if (_muted) std::fill(out.begin(), out.end(), 0.0f);
}

float StoredVolume(const PreferenceStore& prefs, std::string_view key) {
    const float v = prefs.GetFloat(key, 1.0f);
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}

GroupGains AudioDevice::Gains() const {
    const float music = StoredVolume(_engine->prefs(), kMusicVolumeKey);
    const float effects = StoredVolume(_engine->prefs(), kEffectsVolumeKey);
    GroupGains gains = kGroupBalance;
    for (std::size_t g = 0; g < kGroupCount; ++g) gains[g] *= g == static_cast<std::size_t>(Group::Music) ? music : effects;
    return gains;
}

void AudioDevice::LogLevels() {
    std::lock_guard lock(_mutex);
    _logLevels = true;
    _bus.StartMetering();
}

void AudioDevice::LogMeteredSeconds() {
    MasterBus::Meters meters;
    const int rate = _output->sampleRate();
    {
        std::lock_guard lock(_mutex);
        if (_bus.metered().master.samples < static_cast<std::size_t>(rate) * 2) return;
        meters = _bus.TakeMeters();
    }
    const auto figures = [](const Levels& l) {
        if (l.peak == 0.0f) return std::string("silent");
        char text[96];
        std::snprintf(text, sizeof text, "rms %.1f peak %.1f crest %.1f clipped %zu", l.rmsDb(), l.peakDb(), l.crestDb(),
                      l.clipped);
        return std::string(text);
    };
    std::string line = "Audio levels " + std::to_string(++_levelSeconds) + " s: master " + figures(meters.master);
    for (std::size_t g = 0; g < kGroupCount; ++g)
        if (meters.groups[g].samples > 0)
            line += "; " + std::string(GroupName(static_cast<Group>(g))) + " " + figures(meters.groups[g]);
    _engine->log().Info(line);
}

void AudioDevice::SetMuted(bool muted) {
    std::lock_guard lock(_mutex);
    _muted = muted;
}

bool AudioDevice::muted() const {
    std::lock_guard lock(_mutex);
    return _muted;
}

void AudioDevice::PlayAt(ClipRef clip, const VoiceSettings& settings) {
    Voice voice;
    voice.clip = std::move(clip);
    voice.settings = settings;
    voice.settings.loop = false;
    Add(std::move(voice), Track{nullptr, true, settings.volume, settings.group});
}

bool AudioDevice::Start(AudioSource& owner, Voice voice, bool oneShot, float volume) {
    const Track track{&owner, oneShot, volume, voice.settings.group};
    if (!oneShot) {
        // The clip restarts: the voice playing it fades out on its own.
        std::lock_guard lock(_mutex);
        for (std::size_t i = 0; i < _tracks.size(); ++i)
            if (_tracks[i].owner == &owner && !_tracks[i].oneShot) {
                _voices[i].stopping = true;
                _tracks[i].owner = nullptr;
            }
    }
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
        settings.group = track.group;
    }
    return settings;
}

void AudioDevice::PushSettings() {
    ListenerPose pose;
    if (!_listeners.empty()) {
        const Transform& ears = _listeners.back()->transform();
        pose = {ears.position(), ears.right()};
    }
    const GroupGains gains = Gains();
    std::lock_guard lock(_mutex);
    _listener = pose;
    _bus.SetGains(gains, kMasterGain);
    for (std::size_t i = 0; i < _tracks.size(); ++i)
        if (_tracks[i].owner) _voices[i].settings = SettingsOf(_tracks[i]);
}

void AudioDevice::CollectPlayback() {
    std::lock_guard lock(_mutex);
    for (std::size_t i = 0; i < _voices.size();) {
        const Voice& voice = _voices[i];
        const Track& track = _tracks[i];
        if (track.owner && !track.oneShot)
            track.owner->Heard(voice.ended, static_cast<float>(voice.cursor / (voice.clip ? voice.clip->sampleRate
                                                                                            : _output->sampleRate())));
        if (voice.ended) {
            _voices.erase(_voices.begin() + static_cast<std::ptrdiff_t>(i));
            _tracks.erase(_tracks.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace platform::audio

#pragma once
// AudioDevice: the subsystem that plays every AudioSource through one output.
//
// Threads: the frame loop owns sources and listeners. Once a frame (Simulate) the device copies
// each source's settings and the listener's pose into its voices and reads back where playback
// got to; the output mixes those voices on its own thread. A mutex guards the voices; both sides
// hold it only to copy settings or to mix one buffer.
//
// Mixing: every voice plays in a group of the master bus (mixer.h); the group gains are the
// base balance below times the player's volumes, read from the store every frame ("MusicVolume"
// for the music, "EffectsVolume" for everything else), so a change is heard at once.
//
// A lost sound device (unplugged, taken by another program) is let go: the silent output keeps
// playback moving and the device is looked for again every two seconds until it comes back.
//
// Time: playback runs in real time, like a sound card, so the time scale neither slows nor
// pauses sounds; a clip lasts its length divided by its pitch. The silent output advances by the
// frame's real seconds, so headless runs keep the same timing, frame-exact and deterministic.
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "platform/audio/clip_library.h"
#include "platform/audio/mixer.h"
#include "platform/runtime/engine.h"

namespace platform {
class AudioListener;
class AudioSource;
class PreferenceStore;
}  // namespace platform

namespace platform::audio {

class AudioDevice;

// Where mixed samples go.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual std::string_view name() const = 0;  // "sdl:pulseaudio", "sdl:dummy", "silent"
    virtual int sampleRate() const = 0;
    // Outputs with a thread of their own begin pulling buffers (once, on the main thread).
    virtual void Start() {}
    // The device has gone away; main thread.
    virtual bool lost() const { return false; }
    // Once a frame, on the main thread. Outputs with a clock of their own pull buffers from their
    // thread and ignore it; the silent output mixes this many seconds and drops them.
    virtual void Advance(float realSeconds) = 0;
};

enum class OutputChoice {
    Speakers,  // SDL's own driver, else SDL's dummy driver (no sound card), else silent
    Silent,    // headless runs
};

// Opens the speakers, on any thread; null when none opens, why in `warnings`. `firstTime` is
// false when the device is looked for again after it was lost (no stand-in driver then).
using SpeakerOpener =
    std::function<std::unique_ptr<AudioOutput>(AudioDevice& mix, bool firstTime, std::vector<std::string>& warnings)>;

// The player's volumes, floats 0..1, 1 when absent.
inline constexpr std::string_view kMusicVolumeKey = "MusicVolume";
inline constexpr std::string_view kEffectsVolumeKey = "EffectsVolume";
// The volume stored under `key`, clamped to 0..1; 1 when absent or not a number.
float StoredVolume(const PreferenceStore& prefs, std::string_view key);

class AudioDevice : public Subsystem {
public:
    // Voices beyond this are refused: a pile of impacts in one frame must not stall the mix.
    static constexpr std::size_t kMaxVoices = 64;
    // The balance of the groups and the master, set so that a drive through the city sits near
    // -16 dBFS RMS with its peaks below the limiter's -1 dBFS (scripts/audio_levels.sh).
    static constexpr GroupGains kGroupBalance{0.9f, 0.8f, 0.9f, 0.5f, 0.5f};
    static constexpr float kMasterGain = 1.25f;
    static constexpr float kRetrySeconds = 2.0f;

    // `opener` stands in for SDL's speakers in tests.
    AudioDevice(Engine& engine, OutputChoice choice, SpeakerOpener opener = {});
    // With OutputChoice::Speakers, starts opening the sound device on a thread of its own (it
    // can take a tenth of a second, which would stall a frame); the first frame after it is
    // open plays through it, the silent output until then. Does nothing otherwise or a second time.
    void OpenSpeakers();
    bool openingSpeakers() const { return _opening.valid(); }
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    std::string_view outputName() const { return _output->name(); }
    ClipLibrary& clips() { return _clips; }

    void Simulate(float gameSeconds) override;

    // Mixes the next buffer; outputs call it, from any thread.
    void Render(std::span<float> out, int sampleRate);
    // A one-shot with the given settings (a world position, or 2D), not tied to any source, that
    // plays on across scene changes.
    void PlayAt(ClipRef clip, const VoiceSettings& settings);
    // From now on, log the loudness of every second of output, per group and for the master:
    //   "Audio levels 3 s: master rms -16.1 peak -2.4 crest 13.7 clipped 0; engine rms ... ; ..."
    void LogLevels();
    // The player's volumes as stored, each clamped to 0..1 (1 when absent or not a number).
    GroupGains Gains() const;
    // Silences the output while voices play on (a full-screen ad is up).
    void SetMuted(bool muted);
    bool muted() const;

private:
    friend class platform::AudioSource;
    friend class platform::AudioListener;

    // Who plays a voice. Only the main thread reads it.
    struct Track {
        AudioSource* owner = nullptr;  // null for PlayAt, and once a voice is let go
        bool oneShot = false;
        float volume = 1.0f;  // a one-shot's own scale of its source's volume
        Group group = Group::Effects;  // a one-shot's, which its own sound decides
    };

    // `voice` carries a clip or a generator; false when every voice is taken.
    bool Start(AudioSource& owner, Voice voice, bool oneShot, float volume);
    void SetPaused(const AudioSource& owner, bool paused);
    // Fades out every voice of `owner` and lets go of it.
    void Stop(const AudioSource& owner);
    void AddListener(AudioListener& listener);
    void RemoveListener(const AudioListener& listener);

    bool Add(Voice voice, Track track);
    VoiceSettings SettingsOf(const Track& track) const;
    void PushSettings();
    void CollectPlayback();

    Engine* _engine;
    ClipLibrary _clips;
    std::vector<AudioListener*> _listeners;  // the last one enabled is the one that hears
    bool _warnedFull = false;

    mutable std::mutex _mutex;  // guards what follows up to _output
    std::vector<Voice> _voices;
    std::vector<Track> _tracks;  // _tracks[i] plays _voices[i]
    ListenerPose _listener;
    bool _muted = false;
    MasterBus _bus;
    bool _logLevels = false;
    int _levelSeconds = 0;

    void LogOutput() const;
    void TakeOpenedSpeakers();
    void LookForSpeakers(bool firstTime);
    void WatchForLoss(float realSeconds);
    void LogMeteredSeconds();
    SpeakerOpener _opener;
    bool _speakersWanted = false;
    bool _speakersLost = false;
    float _retryIn = 0.0f;
    std::unique_ptr<AudioOutput> _output;  // after the voices, so it stops mixing before they go
    struct Opened {
        std::unique_ptr<AudioOutput> output;
        std::vector<std::string> warnings;
    };
    std::future<Opened> _opening;  // last: waited for before anything it opens for goes
};

}  // namespace platform::audio

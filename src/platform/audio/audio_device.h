#pragma once
// AudioDevice: the subsystem that plays every AudioSource through one output.
//
// Threads: the frame loop owns sources and listeners. Once a frame (Simulate) the device copies
// each source's settings and the listener's pose into its voices and reads back where playback
// got to; the output mixes those voices on its own thread. A mutex guards the voices; both sides
// hold it only to copy settings or to mix one buffer.
//
// Time: playback runs in real time, like a sound card, so the time scale neither slows nor
// pauses sounds; a clip lasts its length divided by its pitch. The silent output advances by the
// frame's real seconds, so headless runs keep the same timing, frame-exact and deterministic.
#include <cstddef>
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
}  // namespace platform

namespace platform::audio {

// Where mixed samples go.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual std::string_view name() const = 0;  // "sdl:pulseaudio", "sdl:dummy", "silent"
    virtual int sampleRate() const = 0;
    // Outputs with a thread of their own begin pulling buffers (once, on the main thread).
    virtual void Start() {}
    // Once a frame, on the main thread. Outputs with a clock of their own pull buffers from their
    // thread and ignore it; the silent output mixes this many seconds and drops them.
    virtual void Advance(float realSeconds) = 0;
};

enum class OutputChoice {
    Speakers,  // SDL's own driver, else SDL's dummy driver (no sound card), else silent
    Silent,    // headless runs
};

class AudioDevice : public Subsystem {
public:
    // Voices beyond this are refused: a pile of impacts in one frame must not stall the mix.
    static constexpr std::size_t kMaxVoices = 64;

    AudioDevice(Engine& engine, OutputChoice choice);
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
    // A one-shot at a fixed world position, fully 3D, that plays on across scene changes.
    void PlayAt(ClipRef clip, const Vec3& position, float volume);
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
    };

    // False when every voice is taken.
    bool Start(AudioSource& owner, ClipRef clip, bool oneShot, float volume);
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

    void LogOutput() const;
    void TakeOpenedSpeakers();
    bool _speakersWanted = false;
    std::unique_ptr<AudioOutput> _output;  // after the voices, so it stops mixing before they go
    struct Opened {
        std::unique_ptr<AudioOutput> output;
        std::vector<std::string> warnings;
    };
    std::future<Opened> _opening;  // last: waited for before anything it opens for goes
};

}  // namespace platform::audio

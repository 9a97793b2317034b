#pragma once
// AudioSource and AudioListener, the components scenes put sound with.
//
//   {"type": "AudioSource", "clip": "synth:ambience", "loop": true, "spatialBlend": 1,
//    "minDistance": 2, "maxDistance": 80, "group": "Ambience"}
//   {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "AudioListener"}]}
//
// Sources play through the engine's AudioDevice; without one they stay silent and never play.
// Settings (volume, pitch, position...) changed while playing are heard from the next frame on,
// ramped so that they do not click.
#include <array>
#include <string>

#include "platform/audio/mixer.h"
#include "platform/runtime/registry.h"

namespace platform {

// The mixer group a source plays in; Auto takes the one its sound belongs to (GroupOfSound).
enum class SoundGroup { Auto, Engine, Effects, Ambience, Music, UI };

template <>
struct EnumNames<SoundGroup> {
    static constexpr std::array values{
        std::pair{std::string_view{"Auto"}, SoundGroup::Auto},         std::pair{std::string_view{"Engine"}, SoundGroup::Engine},
        std::pair{std::string_view{"Effects"}, SoundGroup::Effects},   std::pair{std::string_view{"Ambience"}, SoundGroup::Ambience},
        std::pair{std::string_view{"Music"}, SoundGroup::Music},       std::pair{std::string_view{"UI"}, SoundGroup::UI}};
};

namespace audio {
class AudioDevice;
}

class AudioSource : public Component {
public:
    static constexpr std::string_view TypeName = "AudioSource";
    static void Reflect(TypeBuilder<AudioSource>& type);

    std::string clip;  // a clip name (clip_library.h), looked up at each Play
    bool playOnAwake = true;  // plays whenever the source is enabled
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;  // 0..8; also scales how long a clip lasts
    float spatialBlend = 0.0f;  // 0: 2D, 1: 3D
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    SoundGroup group = SoundGroup::Auto;
    // What a live sound (the engine) is made from: revolutions a minute and load 0..1.
    float revs = 800.0f;
    float load = 0.0f;

    // Starts the clip from the beginning, or resumes it when paused.
    void Play();
    // Stops the clip and this source's one-shots.
    void Stop();
    void Pause();
    // The clip is playing (not paused); one-shots do not count.
    bool isPlaying() const { return _state == State::Playing; }
    // Seconds into the clip.
    float time() const { return _time; }

    // Plays `clipName` once over whatever this source plays, at `volumeScale` times its volume,
    // from where the source is; it follows the source and ends with it.
    void PlayOneShot(const std::string& clipName, float volumeScale = 1.0f);
    // A one-shot at a fixed point in the world, fully 3D, not tied to any object.
    static void PlayClipAtPoint(Engine& engine, const std::string& clipName, const Vec3& position,
                                float volume = 1.0f);
    // A one-shot heard the same wherever the listener is (a button's click), not tied to any object.
    static void PlayClip2D(Engine& engine, const std::string& clipName, float volume = 1.0f);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class audio::AudioDevice;
    enum class State { Stopped, Playing, Paused };

    audio::AudioDevice* Device() const;
    audio::VoiceSettings Settings() const;
    audio::Group GroupFor(std::string_view sound) const;
    // What the device heard of the clip this frame.
    void Heard(bool ended, float seconds);

    State _state = State::Stopped;
    float _time = 0.0f;
};

// The ears of the scene, normally on the main camera: 3D sources are placed and panned as heard
// from its position along its right vector. With several, the one enabled last listens; with
// none, a listener at the origin facing +Z.
class AudioListener : public Component {
public:
    static constexpr std::string_view TypeName = "AudioListener";

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform

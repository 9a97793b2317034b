#pragma once
// The mixer: from voices and a listener to stereo samples, with no device, so it is tested
// alone. Outputs call it for each buffer they need.
//
// Mix is the plain sum of the voices. The MasterBus mixes each group (engine, effects,
// ambience, music, UI) on its own, scales it by its gain, and sends the sum through a master
// gain and the limiter (limiter.h), so nothing leaves above -1 dBFS however many sounds pile up.
//
// Levels: a 3D voice keeps full level within minDistance, then loses 6 dB per doubling of
// distance (level = minDistance / distance, the usual "logarithmic" rolloff) down to
// maxDistance, past which it stays put. Panning is equal-power along the listener's right
// vector; spatialBlend mixes between the plain 2D level and that.
//
// Clicks: whatever changes between buffers (volume, pitch, distance, pan, pausing, stopping)
// is ramped linearly across the next buffer, never applied in one step.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/audio/levels.h"
#include "platform/audio/limiter.h"
#include "platform/runtime/math.h"

namespace platform::audio {

inline constexpr float kMaxPitch = 8.0f;

enum class Group : std::uint8_t { Engine, Effects, Ambience, Music, Ui };
inline constexpr std::size_t kGroupCount = 5;
// "engine", "effects", "ambience", "music", "ui"
std::string_view GroupName(Group group);

struct ListenerPose {
    Vec3 position{0.0f};
    Vec3 right = kRight;  // unit length
};

// What the game sets on a voice.
struct VoiceSettings {
    float volume = 1.0f;
    float pitch = 1.0f;  // playback rate, 0..kMaxPitch: 2 plays an octave up in half the time
    float spatialBlend = 0.0f;  // 0: 2D, 1: fully positioned
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    Vec3 position{0.0f};
    bool loop = false;
    Group group = Group::Effects;
    // What a generated voice is made from (the engine: revolutions a minute and load 0..1).
    float revs = 0.0f;
    float load = 0.0f;
};

// A sound made while it plays, from its voice's settings rather than read from a clip.
// Called on the mixing thread only.
class Generator {
public:
    virtual ~Generator() = default;
    // Overwrites `mono` with the next samples at `sampleRate`; settings change between calls,
    // and the generator glides to them so that nothing steps.
    virtual void Generate(std::span<float> mono, int sampleRate, const VoiceSettings& settings) = 0;
};

struct Voice {
    ClipRef clip;
    std::shared_ptr<Generator> generator;  // in place of a clip; plays until stopped
    VoiceSettings settings;
    bool paused = false;    // fades out over a buffer, then holds its place
    bool stopping = false;  // fades out over a buffer, then ends

    // Playback state, kept by Mix.
    double cursor = 0.0;  // clip frames from the start
    bool ended = false;
    bool started = false;  // the first buffer starts at its levels rather than ramping from silence
    float gainLeft = 0.0f;  // as applied at the end of the last buffer
    float gainRight = 0.0f;
    float rate = 0.0f;  // clip frames per output frame, likewise
};

// The left and right gains of a voice as the listener hears it.
Vec2 StereoGains(const VoiceSettings& settings, const ListenerPose& listener);

// Overwrites `out` (interleaved left, right, at `sampleRate`) with the plain sum of the voices
// and advances them; a voice that reaches its end is marked ended.
void Mix(std::span<Voice> voices, const ListenerPose& listener, int sampleRate, std::span<float> out);

using GroupGains = std::array<float, kGroupCount>;

class MasterBus {
public:
    // Gains of the groups and of the master, heard from the next buffer on, ramped across it.
    void SetGains(const GroupGains& groups, float master);
    // Overwrites `out` like Mix, through the groups, the master gain and the limiter.
    void Mix(std::span<Voice> voices, const ListenerPose& listener, int sampleRate, std::span<float> out);

    // Keeps Levels of every group (after its gain) and of the master output from now on.
    void StartMetering() { _metering = true; }
    struct Meters {
        std::array<Levels, kGroupCount> groups;
        Levels master;
    };
    // What was metered since the last take.
    const Meters& metered() const { return _meters; }
    Meters TakeMeters();
    const Limiter& limiter() const { return _limiter; }

private:
    GroupGains _groupTarget{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    GroupGains _groupGain{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float _masterTarget = 1.0f;
    float _masterGain = 1.0f;
    std::array<std::vector<float>, kGroupCount> _stems;
    std::vector<float> _scratch;
    Limiter _limiter;
    bool _metering = false;
    Meters _meters;
};

}  // namespace platform::audio

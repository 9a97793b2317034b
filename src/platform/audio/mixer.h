#pragma once
// The mixer: a plain function from voices and a listener to stereo samples, so it is
// tested without any device. Outputs call it for each buffer they need.
//
// Levels: a 3D voice keeps full level within minDistance, then loses 6 dB per doubling of
// distance (level = minDistance / distance, the usual "logarithmic" rolloff) down to
// maxDistance, past which it stays put. Panning is equal-power along the listener's right
// vector; spatialBlend mixes between the plain 2D level and that.
//
// Clicks: whatever changes between buffers (volume, pitch, distance, pan, pausing, stopping)
// is ramped linearly across the next buffer, never applied in one step.
#include <span>

#include "platform/audio/clip.h"
#include "platform/runtime/math.h"

namespace platform::audio {

inline constexpr float kMaxPitch = 8.0f;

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
};

struct Voice {
    ClipRef clip;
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

// Overwrites `out` (interleaved left, right, at `sampleRate`) with the sum of the voices,
// clamped to -1..1, and advances them; a voice that reaches its end is marked ended.
void Mix(std::span<Voice> voices, const ListenerPose& listener, int sampleRate, std::span<float> out);

}  // namespace platform::audio

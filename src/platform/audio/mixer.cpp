/*
 * Sums voices into one stereo buffer, resampling each clip to the output rate on the way. Mix
 * clears the buffer, lets MixVoice add each voice that has not ended, then clamps the total.
 * MixVoice takes its target levels from StereoGains and leaves cursor, gains and rate in the
 * Voice, where the next buffer's ramps begin. Nothing here locks, so the caller must keep others
 * away from the voices during a call.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {
namespace {

void MixVoice(Voice& v, const ListenerPose& listener, int sampleRate, std::span<float> out) {
    const std::size_t length = v.clip ? v.clip->frames() : 0;
    // Past this point the clip has at least one frame, which the sample reads and the fmod below
    // rely on.
    if (length == 0) {
        v.ended = true;
        return;
    }
    const AudioClip& clip = *v.clip;
    const Vec2 target = v.paused || v.stopping ? Vec2{0.0f} : StereoGains(v.settings, listener);
    // Clip frames to advance per output frame: a 44100 Hz clip at pitch 2 into 48000 Hz output
    // gives 1.8375.
    const float targetRate = std::clamp(v.settings.pitch, 0.0f, kMaxPitch) * static_cast<float>(clip.sampleRate) /
                             static_cast<float>(sampleRate);
    if (!v.started) {
        v.started = true;
        v.gainLeft = target.x;
        v.gainRight = target.y;
        v.rate = targetRate;
    }
    // The exact comparison with zero works because the target itself is stored after each buffer,
    // not the ramp's rounded sum.
    if (v.paused && v.gainLeft == 0.0f && v.gainRight == 0.0f) return;  // faded out: hold the place

    const std::size_t frames = out.size() / 2;
    // Mix returns early on buffers shorter than one frame, so this never divides by zero.
    const float step = 1.0f / static_cast<float>(frames);
    const float dLeft = (target.x - v.gainLeft) * step;
    const float dRight = (target.y - v.gainRight) * step;
    const float dRate = (targetRate - v.rate) * step;
    const auto channels = static_cast<std::size_t>(clip.channels);
    const float* samples = clip.samples.data();
    const bool loop = v.settings.loop;
    const auto end = static_cast<double>(length);

    float left = v.gainLeft;
    float right = v.gainRight;
    float rate = v.rate;
    double cursor = v.cursor;
    for (std::size_t i = 0; i < frames; ++i) {
        left += dLeft;
        right += dRight;
        rate += dRate;
        // Linear interpolation between neighbouring frames; a loop's last frame leads into its first.
        const auto at = static_cast<std::size_t>(cursor);
        const std::size_t next = at + 1 < length ? at + 1 : (loop ? 0 : at);
        const auto frac = static_cast<float>(cursor - static_cast<double>(at));
        const float* a = samples + at * channels;
        const float* b = samples + next * channels;
        const float l = a[0] + (b[0] - a[0]) * frac;
        const float r = channels == 2 ? a[1] + (b[1] - a[1]) * frac : l;
        out[i * 2] += l * left;
        out[i * 2 + 1] += r * right;
        cursor += rate;
        if (cursor >= end) {
            if (!loop) {
                v.ended = true;
                break;
            }
            // One step can exceed a very short loop: with 3 frames and a rate of 8, cursor 2 moves
            // to 10 and wraps to 1, where a single subtraction would leave 7, outside the clip.
            cursor = std::fmod(cursor, end);
        }
    }
    v.cursor = cursor;
    v.gainLeft = target.x;
    v.gainRight = target.y;
    v.rate = targetRate;
    if (v.stopping) v.ended = true;
}

}  // namespace

Vec2 StereoGains(const VoiceSettings& s, const ListenerPose& listener) {
    const float volume = std::max(0.0f, s.volume);
    const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
    if (blend == 0.0f) return Vec2{volume};
    const Vec3 offset = s.position - listener.position;
    const float distance = glm::length(offset);
    // The floor avoids dividing by zero, and maxDistance is raised to at least this value because
    // clamp needs ordered bounds. With distances 2 and 80, a source at 8 gets 0.25 and one at 200
    // stays at 0.025.
    const float nearest = std::max(s.minDistance, 1e-3f);
    const float attenuation = nearest / std::clamp(distance, nearest, std::max(s.maxDistance, nearest));
    // A source right at the listener sits in the middle.
    const float pan = distance > 1e-4f ? std::clamp(glm::dot(offset / distance, listener.right), -1.0f, 1.0f) : 0.0f;
    // Equal power, scaled so that the middle keeps unit gain on both sides.
    const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
    // Fully right gives about 0 and 1.41, whose squares add up to 2, just as 1 and 1 do in the
    // middle.
    const float sqrt2 = 1.41421356f;
    const Vec2 positioned = attenuation * sqrt2 * Vec2{std::cos(angle), std::sin(angle)};
    return volume * glm::mix(Vec2{1.0f}, positioned, blend);
}

void Mix(std::span<Voice> voices, const ListenerPose& listener, int sampleRate, std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    if (out.size() < 2) return;
    for (Voice& v : voices)
        if (!v.ended) MixVoice(v, listener, sampleRate, out);
    // Clamping waits until all voices are in, so opposite samples can cancel: 0.9 + 0.6 - 0.7
    // gives 0.8, while clamping after each voice would give 0.3.
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
}

}  // namespace platform::audio

/*
 * Turns voices into interleaved stereo by adding each one into a buffer that was cleared
 * beforehand. Both the free Mix and MasterBus::Mix go through MixVoice, which picks the target
 * gains and hands the voice to its generator or its clip. Cursor, gains and rate stay in the Voice
 * between calls, so the same Voice objects must come back for each buffer if sound is to continue
 * without a jump. MasterBus puts a stem per group, with its own gain ramp, between the voices and
 * the limiter.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::audio {
namespace {

// Ramps from the gains of the last buffer to `target` across this one.
struct Ramp {
    float left, right, dLeft, dRight;
};

// Needs at least one frame, as it divides by the count. Callers add the step before using the
// gain, so the last frame lands on the target: 0 to 1 over four frames plays 0.25, 0.5, 0.75, 1.
Ramp StartRamp(Voice& v, const Vec2& target, std::size_t frames) {
    const float step = 1.0f / static_cast<float>(frames);
    return {v.gainLeft, v.gainRight, (target.x - v.gainLeft) * step, (target.y - v.gainRight) * step};
}

void MixGenerated(Voice& v, const Vec2& target, int sampleRate, std::span<float> out, std::vector<float>& scratch) {
    const std::size_t frames = out.size() / 2;
    // Only ever grows, so it may be longer than this buffer; the span below limits the generator
    // to the frames wanted.
    scratch.resize(std::max(scratch.size(), frames));
    const std::span<float> mono(scratch.data(), frames);
    v.generator->Generate(mono, sampleRate, v.settings);
    Ramp g = StartRamp(v, target, frames);
    for (std::size_t i = 0; i < frames; ++i) {
        g.left += g.dLeft;
        g.right += g.dRight;
        out[i * 2] += mono[i] * g.left;
        out[i * 2 + 1] += mono[i] * g.right;
    }
    // Counts output frames here, as there is no clip to hold a position in.
    v.cursor += static_cast<double>(frames);
}

void MixClip(Voice& v, const Vec2& target, bool first, int sampleRate, std::span<float> out) {
    const AudioClip& clip = *v.clip;
    const std::size_t length = clip.frames();
    // Clip frames to advance per output frame: a 24000 Hz clip at pitch 1 in a 48000 Hz output
    // moves 0.5 a frame.
    const float targetRate = std::clamp(v.settings.pitch, 0.0f, kMaxPitch) * static_cast<float>(clip.sampleRate) /
                             static_cast<float>(sampleRate);
    if (first) v.rate = targetRate;
    const std::size_t frames = out.size() / 2;
    Ramp g = StartRamp(v, target, frames);
    const float dRate = (targetRate - v.rate) * (1.0f / static_cast<float>(frames));
    const auto channels = static_cast<std::size_t>(clip.channels);
    const float* samples = clip.samples.data();
    const bool loop = v.settings.loop;
    const auto end = static_cast<double>(length);

    float rate = v.rate;
    double cursor = v.cursor;
    for (std::size_t i = 0; i < frames; ++i) {
        g.left += g.dLeft;
        g.right += g.dRight;
        rate += dRate;
        // Linear interpolation between neighbouring frames; a loop's last frame leads into its first.
        const auto at = static_cast<std::size_t>(cursor);
        const std::size_t next = at + 1 < length ? at + 1 : (loop ? 0 : at);
        const auto frac = static_cast<float>(cursor - static_cast<double>(at));
        const float* a = samples + at * channels;
        const float* b = samples + next * channels;
        const float l = a[0] + (b[0] - a[0]) * frac;
        const float r = channels == 2 ? a[1] + (b[1] - a[1]) * frac : l;
        out[i * 2] += l * g.left;
        out[i * 2 + 1] += r * g.right;
        cursor += rate;
        // One step can pass the end of a very short loop more than once, hence fmod: with 3
        // frames, a cursor of 10.5 wraps to 1.5. A clip that does not loop stops here and adds
        // nothing to the rest of the buffer.
        if (cursor >= end) {
            if (!loop) {
                v.ended = true;
                break;
            }
            cursor = std::fmod(cursor, end);
        }
    }
    v.cursor = cursor;
    v.rate = targetRate;
}

void MixVoice(Voice& v, const ListenerPose& listener, int sampleRate, std::span<float> out,
              std::vector<float>& scratch) {
    // An empty clip must not reach MixClip, which reads a frame before it checks for the end.
    if (!v.generator && (!v.clip || v.clip->frames() == 0)) {
        v.ended = true;
        return;
    }
    const Vec2 target = v.paused || v.stopping ? Vec2{0.0f} : StereoGains(v.settings, listener);
    const bool first = !v.started;
    if (first) {
        v.started = true;
        v.gainLeft = target.x;
        v.gainRight = target.y;
    }
    // The exact comparison with zero works because the target itself is stored after each buffer,
    // not the ramp's rounded sum.
    if (v.paused && v.gainLeft == 0.0f && v.gainRight == 0.0f) return;  // faded out: hold the place
    if (v.generator) MixGenerated(v, target, sampleRate, out, scratch);
    else MixClip(v, target, first, sampleRate, out);
    v.gainLeft = target.x;
    v.gainRight = target.y;
    if (v.stopping) v.ended = true;
}

constexpr std::array<std::string_view, kGroupCount> kGroupNames{"engine", "effects", "ambience", "music", "ui"};

}  // namespace

std::string_view GroupName(Group group) { return kGroupNames[static_cast<std::size_t>(group)]; }

Vec2 StereoGains(const VoiceSettings& s, const ListenerPose& listener) {
    const float volume = std::max(0.0f, s.volume);
    const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
    if (blend == 0.0f) return Vec2{volume};
    const Vec3 offset = s.position - listener.position;
    const float distance = glm::length(offset);
    const float nearest = std::max(s.minDistance, 1e-3f);
    // With minDistance 1, a source 4 away gets 0.25. The inner max keeps the clamp's bounds in
    // order when maxDistance is below minDistance.
    const float attenuation = nearest / std::clamp(distance, nearest, std::max(s.maxDistance, nearest));
    // A source right at the listener sits in the middle.
    const float pan = distance > 1e-4f ? std::clamp(glm::dot(offset / distance, listener.right), -1.0f, 1.0f) : 0.0f;
    // Equal power, scaled so that the middle keeps unit gain on both sides.
    const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
    const float sqrt2 = 1.41421356f;
    // Pan 0 gives 0.707 * 1.414 = 1 on both sides; pan 1 gives 0 on the left and 1.414 on the
    // right.
    const Vec2 positioned = attenuation * sqrt2 * Vec2{std::cos(angle), std::sin(angle)};
    return volume * glm::mix(Vec2{1.0f}, positioned, blend);
}

void Mix(std::span<Voice> voices, const ListenerPose& listener, int sampleRate, std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    if (out.size() < 2) return;
    std::vector<float> scratch;
    for (Voice& v : voices)
        if (!v.ended) MixVoice(v, listener, sampleRate, out, scratch);
}

void MasterBus::SetGains(const GroupGains& groups, float master) {
    for (std::size_t g = 0; g < kGroupCount; ++g) _groupTarget[g] = std::max(0.0f, groups[g]);
    _masterTarget = std::max(0.0f, master);
}

void MasterBus::Mix(std::span<Voice> voices, const ListenerPose& listener, int sampleRate, std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t frames = out.size() / 2;
    if (frames == 0) return;
    std::array<bool, kGroupCount> used{};
    for (Voice& v : voices) {
        if (v.ended) continue;
        const auto g = static_cast<std::size_t>(v.settings.group);
        std::vector<float>& stem = _stems[g];
        // A stem is cleared only when its group's first live voice turns up; the others still hold
        // old samples and are skipped below.
        if (!used[g]) {
            stem.assign(frames * 2, 0.0f);  // keeps its capacity: no allocation once warmed up
            used[g] = true;
        }
        MixVoice(v, listener, sampleRate, stem, _scratch);
    }
    const float step = 1.0f / static_cast<float>(frames);
    for (std::size_t g = 0; g < kGroupCount; ++g) {
        // A group's gain ramps whether or not it plays, so a sound starting later starts level.
        const float from = _groupGain[g] * _masterGain;
        // Group and master gains ramp as one product: a group going from 1 to 0.5 while the master
        // goes from 1 to 0.8 runs from 1 to 0.4.
        const float to = _groupTarget[g] * _masterTarget;
        _groupGain[g] = _groupTarget[g];
        if (!used[g]) continue;
        std::vector<float>& stem = _stems[g];
        const float d = (to - from) * step;
        float gain = from;
        for (std::size_t i = 0; i < frames; ++i) {
            gain += d;
            stem[i * 2] *= gain;
            stem[i * 2 + 1] *= gain;
        }
        if (_metering) _meters.groups[g].Add(stem);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] += stem[i];
    }
    // Updated only after the loop, since every group's ramp starts from the old master gain.
    _masterGain = _masterTarget;
    // Runs even when no voice played, because the limiter's delay still holds the last frames of
    // earlier sound.
    _limiter.Process(out, sampleRate);
    if (_metering) _meters.master.Add(out);
}

MasterBus::Meters MasterBus::TakeMeters() { return std::exchange(_meters, Meters{}); }

}  // namespace platform::audio

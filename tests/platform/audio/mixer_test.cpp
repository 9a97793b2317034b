// The mixer as a plain function: levels over distance, panning, pitch, loops and ramps.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/mixer.h"

namespace platform::audio {
namespace {

// Output and clips share this rate by default, so at pitch 1 a voice moves one clip frame per
// output frame.
constexpr int kRate = 48000;

// A clip holding one value: what comes out is the gain applied to it.
ClipRef Constant(float value, std::size_t frames, int sampleRate = kRate) {
    return std::make_shared<const AudioClip>(AudioClip{sampleRate, 1, std::vector<float>(frames, value)});
}

Voice VoiceOf(ClipRef clip, VoiceSettings settings = {}) {
    Voice v;
    v.clip = std::move(clip);
    v.settings = settings;
    return v;
}

// The buffer is interleaved stereo, hence two floats per frame. The voices are passed by reference
// because mixing moves their cursors and sets their end flags, so repeated calls continue where
// the last one stopped.
std::vector<float> Render(std::vector<Voice>& voices, std::size_t frames, const ListenerPose& listener = {}) {
    std::vector<float> out(frames * 2);
    Mix(voices, listener, kRate, out);
    return out;
}

// The level of one channel over a buffer.
float Mean(const std::vector<float>& out, int channel) {
    // Starts at the channel's own offset and steps over the other one, so the buffer must not be
    // empty.
    double sum = 0.0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < out.size(); i += 2) sum += out[i];
    return static_cast<float>(sum / static_cast<double>(out.size() / 2));
}

TEST(Mixer, ThreeDLevelFallsWithDistanceBetweenMinAndMax) {
    // Between the limits the level is minDistance / distance: at 8 it is 2 / 8 = 0.25, so the 0.5
    // clip comes out at 0.125. Past 40 it stays at 2 / 40 = 0.05.
    struct Case {
        float distance;
        float level;
    };
    // 6 dB per doubling past minDistance 2, held past maxDistance 40.
    const Case cases[] = {{0.0f, 1.0f},  {1.0f, 1.0f},   {2.0f, 1.0f},   {4.0f, 0.5f},
                          {8.0f, 0.25f}, {40.0f, 0.05f}, {400.0f, 0.05f}};
    // Starts above any level the loop can produce, so the first case passes. The cases must stay
    // sorted by distance for the check against the previous one.
    float previous = 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // The clip lasts a full second, so it cannot run out within the 256 frames measured.
        std::vector<Voice> voices{VoiceOf(Constant(0.5f, kRate),
                                          {.spatialBlend = 1.0f, .minDistance = 2.0f, .maxDistance = 40.0f,
                                           .position = {0.0f, 0.0f, c.distance}})};
        const auto out = Render(voices, 256);
        EXPECT_NEAR(Mean(out, 0), 0.5f * c.level, 1e-4f);
        EXPECT_NEAR(Mean(out, 1), 0.5f * c.level, 1e-4f);
        EXPECT_LE(Mean(out, 0), previous) << "never louder further away";
        previous = Mean(out, 0);
    }
}

TEST(Mixer, PansAlongTheListenersRight) {
    struct Case {
        const char* what;
        Vec3 listenerRight;
        Vec3 source;
        float blend;
        int louder;  // 0 left, 1 right, -1 neither
    };
    const Case cases[] = {
        {"on the right", kRight, {5.0f, 0.0f, 0.0f}, 1.0f, 1},
        {"on the left", kRight, {-5.0f, 0.0f, 0.0f}, 1.0f, 0},
        {"listener turned round", -kRight, {5.0f, 0.0f, 0.0f}, 1.0f, 0},
        {"straight ahead", kRight, {0.0f, 0.0f, 5.0f}, 1.0f, -1},
        {"2D ignores position", kRight, {5.0f, 0.0f, 0.0f}, 0.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Voice> voices{VoiceOf(Constant(0.25f, kRate), {.spatialBlend = c.blend, .position = c.source})};
        const auto out = Render(voices, 256, {.position = Vec3{0.0f}, .right = c.listenerRight});
        const float left = Mean(out, 0);
        const float right = Mean(out, 1);
        if (c.louder < 0) {
            EXPECT_NEAR(left, right, 1e-5f);
        } else {
            const float near = c.louder == 1 ? right : left;
            const float far = c.louder == 1 ? left : right;
            EXPECT_GT(near, 0.0f);
            // One percent of the near side still counts as silent, which leaves room for rounding
            // in the pan.
            EXPECT_LT(far, near * 0.01f) << "fully to one side";
        }
    }
}

TEST(Mixer, PitchAndClipRateSetHowLongAOneShotLasts) {
    struct Case {
        float pitch;
        int clipRate;
        // Clip frames times output rate over clip rate, divided by the pitch: 4800 frames at 44100
        // Hz take about 5224.5 output frames at 48000.
        double frames;  // output frames until the end
    };
    const Case cases[] = {
        {1.0f, kRate, 4800.0}, {2.0f, kRate, 2400.0}, {0.5f, kRate, 9600.0}, {1.0f, 44100, 4800.0 * kRate / 44100.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        std::vector<Voice> voices{VoiceOf(Constant(0.5f, 4800, c.clipRate), {.pitch = c.pitch})};
        std::size_t frames = 0;
        constexpr std::size_t kBuffer = 16;
        // The end is noticed only between buffers, hence the tolerance of one buffer, 16 frames.
        // The upper limit turns a voice that never ends into a failed check instead of a hang.
        while (!voices[0].ended && frames < 100000) {
            Render(voices, kBuffer);
            frames += kBuffer;
        }
        EXPECT_NEAR(static_cast<double>(frames), c.frames, kBuffer);
    }
}

TEST(Mixer, LoopingVoicesPlayOn) {
    // 1000 is no multiple of 512, so the loop point falls inside buffers as well as near their
    // edges.
    std::vector<Voice> voices{VoiceOf(Constant(0.5f, 1000), {.loop = true})};
    for (int i = 0; i < 40; ++i) Render(voices, 512);  // twenty lengths of the clip
    EXPECT_FALSE(voices[0].ended);
    EXPECT_LT(voices[0].cursor, 1000.0);
    EXPECT_NEAR(Mean(Render(voices, 512), 0), 0.5f, 1e-5f);
}

TEST(Mixer, ChangesRampAcrossOneBufferWithoutAJump) {
    struct Case {
        const char* what;
        void (*change)(Voice&);
        bool ends;
    };
    const Case cases[] = {
        {"volume to zero", [](Voice& v) { v.settings.volume = 0.0f; }, false},
        {"pause", [](Voice& v) { v.paused = true; }, false},
        {"stop", [](Voice& v) { v.stopping = true; }, true},
    };
    constexpr std::size_t kBuffer = 256;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Voice> voices{VoiceOf(Constant(1.0f, kRate), {.loop = true})};
        // Brings the voice to its steady level of 1.0 first, the value the step check starts from.
        Render(voices, kBuffer);
        c.change(voices[0]);
        const auto out = Render(voices, kBuffer);
        float prev = 1.0f;
        for (std::size_t i = 0; i < kBuffer; ++i) {
            // A straight ramp from 1 to 0 over 256 frames moves 1/256, about 0.0039, per frame.
            // Because prev starts at 1.0, a jump at the buffer's first frame is caught too.
            EXPECT_LE(std::abs(out[i * 2] - prev), 1.0f / kBuffer + 1e-5f) << "frame " << i;
            prev = out[i * 2];
        }
        EXPECT_NEAR(prev, 0.0f, 1e-5f);
        EXPECT_EQ(voices[0].ended, c.ends);
        // Read after the fading buffer, because the voice still sounds while it ramps down; from
        // then on a paused voice must not move.
        const double held = voices[0].cursor;
        EXPECT_NEAR(Mean(Render(voices, kBuffer), 0), 0.0f, 1e-6f);
        // Compares the text through a string_view, since comparing two char pointers would only
        // compare addresses.
        if (c.what == std::string_view("pause")) {
            EXPECT_EQ(voices[0].cursor, held) << "a paused voice keeps its place";
        }
    }
}

}  // namespace
}  // namespace platform::audio

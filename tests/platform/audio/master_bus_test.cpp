// The master bus: loudness figures, the limiter on synthetic signals, group gains, the engine's
// live voice, the player's volumes and a sound device that goes away and comes back.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/prefs/preference_store.h"
#include "support/test_support.h"

namespace platform::audio {
namespace {

using ::testing::HasSubstr;

// Frames per second. Stereo buffers hold two floats a frame, so kRate floats are one second of
// mono but half a second of stereo.
constexpr int kRate = 48000;

// Interleaved stereo, the same on both sides: amplitude * sin at `hz` for `seconds`.
std::vector<float> Sine(float amplitude, float hz, float seconds) {
    // The cast cuts to whole frames before doubling, so the buffer never ends in half a frame.
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
    for (std::size_t i = 0; i < out.size() / 2; ++i)
        out[i * 2] = out[i * 2 + 1] =
            amplitude * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / kRate);
    return out;
}

TEST(Levels, RmsPeakAndCrestOfKnownSignals) {
    Levels sine;
    sine.Add(Sine(1.0f, 1000.0f, 1.0f));
    // A full-scale sine has an RMS of 1 / sqrt(2), which is -3.01 dB. Crest is peak minus RMS, so
    // it is 3.01 dB here.
    EXPECT_NEAR(sine.rmsDb(), -3.01, 0.01);
    EXPECT_NEAR(sine.peakDb(), 0.0, 0.01);
    EXPECT_NEAR(sine.crestDb(), 3.01, 0.02);
    EXPECT_GT(sine.clipped, 0u) << "full scale counts as clipped";

    Levels square;
    // Alternating -0.5 and 0.5 keeps the magnitude constant, so RMS equals peak: 20 * log10(0.5) =
    // -6.02 dB, and the crest is 0.
    std::vector<float> half(4800, 0.5f);
    for (std::size_t i = 0; i < half.size(); i += 2) half[i] = -0.5f;
    square.Add(half);
    EXPECT_NEAR(square.rmsDb(), -6.02, 0.01);
    EXPECT_NEAR(square.crestDb(), 0.0, 0.01);
    EXPECT_EQ(square.clipped, 0u);

    // Adding one measurement to another must give the totals of both, as if their samples had been
    // metered together. The copy leaves sine unchanged for the comparison.
    Levels both = sine;
    both.Add(square);
    EXPECT_EQ(both.samples, sine.samples + square.samples);
    EXPECT_TRUE(std::isinf(Levels{}.rmsDb())) << "silence";
}

TEST(Limiter, NothingPassesTheCeilingAndQuietSoundIsLeftAlone) {
    // Quiet, then a burst 12 dB over full scale, then quiet again.
    std::vector<float> signal = Sine(0.3f, 220.0f, 0.5f);
    const std::vector<float> burst = Sine(4.0f, 220.0f, 0.2f);
    const std::vector<float> after = Sine(0.3f, 220.0f, 1.5f);
    signal.insert(signal.end(), burst.begin(), burst.end());
    signal.insert(signal.end(), after.begin(), after.end());
    std::vector<float> out = signal;
    // One limiter takes the whole signal in blocks, because its delay and gain carry over from
    // block to block. The 211200 floats do not divide evenly by 1024: the last block has 256.
    Limiter limiter;
    for (std::size_t at = 0; at < out.size(); at += 1024)
        limiter.Process(std::span(out).subspan(at, std::min<std::size_t>(1024, out.size() - at)), kRate);

    float loudest = 0.0f;
    float biggestStep = 0.0f;
    // Left samples only, each compared with the left sample one frame earlier, hence the start at
    // 2.
    for (std::size_t i = 2; i < out.size(); i += 2) {
        loudest = std::max(loudest, std::abs(out[i]));
        biggestStep = std::max(biggestStep, std::abs(out[i] - out[i - 2]));
    }
    EXPECT_LE(loudest, limiter.ceiling());
    EXPECT_GT(loudest, limiter.ceiling() * 0.95f) << "the burst is held at the ceiling, not far below it";
    // A 220 Hz sine of amplitude 1 moves at most 2 * pi * 220 / 48000 = 0.029 a frame, so 0.1
    // leaves room for the gain's own slope but not for a sudden jump.
    EXPECT_LT(biggestStep, 0.1f) << "the gain slopes; a step would click";
    // Counted in frames; the indexes below double it for interleaved stereo.
    constexpr std::size_t delay = Limiter::kLookahead - 1;
    // The bound is in floats: 38400 of them are 0.4 s, which stops 0.1 s before the burst so that
    // the limiter's look-ahead cannot reach it. Equality is exact because a gain of 1 leaves a
    // sample's bits alone.
    for (std::size_t i = 0; i < std::size_t{kRate * 4 / 5}; i += 2)
        ASSERT_EQ(out[i + delay * 2], signal[i]) << "untouched before the burst, only delayed";
    const std::size_t late = out.size() - 2 * kRate / 2;  // half a second before the end
    EXPECT_NEAR(out[late + delay * 2 + 1] / signal[late + 1], 1.0f, 0.02f) << "recovered after the burst";
}

// A constant signal makes the expected mix plain arithmetic, with no phase to consider: each voice
// adds its value times its gain at every frame.
ClipRef Constant(float value, Group) {
    return std::make_shared<const AudioClip>(AudioClip{kRate, 1, std::vector<float>(kRate, value)});
}

TEST(MasterBus, GroupsHaveTheirGainsAndAPileOfSoundsStaysUnderTheCeiling) {
    MasterBus bus;
    bus.StartMetering();
    std::vector<Voice> voices;
    for (const Group g : {Group::Engine, Group::Music}) {
        Voice v;
        v.clip = Constant(0.1f, g);
        v.settings = {.loop = true, .group = g};
        voices.push_back(v);
    }
    // The 0.5 is the music gain, so the two voices of 0.1 come out as 0.1 and 0.05.
    GroupGains gains{1.0f, 1.0f, 1.0f, 0.5f, 1.0f};
    bus.SetGains(gains, 1.0f);
    std::vector<float> out(1024);
    bus.Mix(voices, {}, kRate, out);  // the gains ramp in over the first buffer
    // Taking the meters also empties them. This discards the ramp, so that the next figures cover
    // exactly the four buffers mixed at steady gain.
    bus.TakeMeters();
    for (int i = 0; i < 4; ++i) bus.Mix(voices, {}, kRate, out);
    EXPECT_NEAR(out.back(), 0.1f + 0.05f, 1e-4f);
    const MasterBus::Meters meters = bus.TakeMeters();
    EXPECT_NEAR(meters.groups[static_cast<std::size_t>(Group::Music)].peak, 0.05f, 1e-4f);
    EXPECT_NEAR(meters.groups[static_cast<std::size_t>(Group::Engine)].peak, 0.1f, 1e-4f);
    EXPECT_EQ(meters.groups[static_cast<std::size_t>(Group::Effects)].samples, 0u);
    EXPECT_EQ(meters.master.samples, 4 * out.size());

    // Forty loud effects at once: far over full scale summed, under the ceiling out.
    for (int i = 0; i < 40; ++i) {
        Voice v;
        v.clip = Constant(0.9f, Group::Effects);
        v.settings = {.loop = true, .group = Group::Effects};
        voices.push_back(v);
    }
    // The forty effects alone sum to 36. The meters were emptied before they joined, so the peak
    // includes their sudden onset and not just the settled level.
    for (int i = 0; i < 20; ++i) bus.Mix(voices, {}, kRate, out);
    const Levels master = bus.TakeMeters().master;
    EXPECT_LE(master.peak, bus.limiter().ceiling());
    EXPECT_EQ(master.clipped, 0u);
}

// Energy at `hz` (Goertzel) of a mono buffer, relative to its length.
double Power(const std::vector<float>& x, double hz) {
    // Two running values replace a full transform when a single frequency is wanted. Dividing by
    // the squared length makes results comparable between buffers: a sine of amplitude A at hz
    // gives about A * A / 4, however long it is.
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    double s1 = 0.0, s2 = 0.0;
    for (const float v : x) {
        const double s = v + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2) / static_cast<double>(x.size() * x.size());
}

std::vector<float> EngineAt(float revs, float load) {
    EngineSynth engine(4, 1);
    // 94 whole blocks of 512 make 48128 mono samples, just over a second. Once the first quarter
    // second is dropped, 36128 remain.
    std::vector<float> out(512 * 94);
    const VoiceSettings settings{.revs = revs, .load = load};
    for (std::size_t at = 0; at < out.size(); at += 512)
        engine.Generate(std::span(out).subspan(at, 512), kRate, settings);
    return std::vector<float>(out.begin() + kRate / 4, out.end());  // past the glide in
}

TEST(EngineSynth, FiresAtTheRevsWithHarmonicsNoiseAndABrighterNoteUnderLoad) {
    for (const float revs : {900.0f, 3000.0f}) {
        SCOPED_TRACE(revs);
        const std::vector<float> x = EngineAt(revs, 0.5f);
        // 900 revs a minute are 15 turns a second and so 30 firings; 3000 give 100. The check then
        // compares each harmonic with the point halfway to the next, such as 30 Hz with 45.
        const double firing = revs / 60.0 * 2.0;  // four cylinders: two firings a turn
        // The firing rate and its harmonics stand well above the frequencies between them.
        for (const double k : {1.0, 2.0, 3.0}) EXPECT_GT(Power(x, firing * k), 10.0 * Power(x, firing * (k + 0.5)));
        Levels levels;
        levels.Add(x);
        // For scale, a square wave has a crest of 0 dB and a sine 3.01 dB.
        EXPECT_GT(levels.crestDb(), 4.0) << "pulses, not a square wave";
        EXPECT_LT(levels.peak, 1.0f);
    }
    // Share of the energy scanned from 100 Hz up to 4 kHz that lies above 800 Hz. Being a ratio,
    // it ignores plain loudness: an engine that only got louder under load would not pass. The 25
    // Hz steps land on the harmonics of the 100 Hz firing rate used below.
    const auto highShare = [](const std::vector<float>& x) {
        double high = 0.0, all = 0.0;
        for (double hz = 100.0; hz < 4000.0; hz += 25.0) {
            const double p = Power(x, hz);
            all += p;
            if (hz > 800.0) high += p;
        }
        return high / all;
    };
    EXPECT_GT(highShare(EngineAt(3000.0f, 1.0f)), 1.5 * highShare(EngineAt(3000.0f, 0.0f)));
}

// An output that the test can unplug, counting how often it is opened.
struct Socket {
    // Decides whether the next opening succeeds, while unplugged is what an output already open
    // reports. The test sets them separately.
    bool present = true;
    bool unplugged = false;
    int opens = 0;
};

// Reads the socket on each call instead of copying its state, so the test can unplug an output
// that is already in use. The pointer is not owned.
class FakeOutput final : public AudioOutput {
public:
    explicit FakeOutput(Socket& socket) : _socket(&socket) {}
    std::string_view name() const override { return "fake"; }
    int sampleRate() const override { return kRate; }
    void Advance(float) override {}
    bool lost() const override { return _socket->unplugged; }

private:
    Socket* _socket;
};

TEST(AudioDevice, ALostDeviceIsLetGoAndLookedForUntilItComesBack) {
    test::HeadlessGame game{{.assets = test::FixturesDir() / "audio", .scene = "Audio"}};
    Socket socket;
    auto& device = dynamic_cast<AudioDevice&>(game.engine().AddSubsystem(std::make_unique<AudioDevice>(
        game.engine(), OutputChoice::Speakers, [&](AudioDevice&, bool, std::vector<std::string>&) {
            // Counted before the check, so failed attempts are included.
            ++socket.opens;
            return socket.present ? std::make_unique<FakeOutput>(socket) : std::unique_ptr<AudioOutput>{};
        })));
    // Frames of real time (the headless clock); the opening thread is waited for at each.
    const auto run = [&](float seconds) {
        // Runs until the time is used up and no opening is pending; run(0.0f) therefore only waits
        // for the opening. The cap of 2000 frames ends the loop if an opening never finishes.
        for (int frame = 0; frame < 2000 && (device.openingSpeakers() || seconds > 0.0f); ++frame) {
            game.RunFrames(1);
            seconds -= 1.0f / 60.0f;
            // Headless frames pass faster than real time, so the opening thread is given a moment
            // to work.
            if (device.openingSpeakers()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    device.OpenSpeakers();
    run(0.0f);
    EXPECT_EQ(device.outputName(), "fake");

    socket.unplugged = true;
    socket.present = false;
    game.RunFrames(1);
    EXPECT_EQ(device.outputName(), "silent");
    EXPECT_THAT(game.out(), HasSubstr("[warning] Audio: the sound device was lost (fake)"));
    run(5.0f);
    EXPECT_EQ(device.outputName(), "silent");
    // The first, successful opening counts too: with retries about 2 s and 4 s after the loss,
    // that makes 3. The upper limit shows that it does not retry at every frame.
    EXPECT_GE(socket.opens, 3) << "looked for again every two seconds";
    EXPECT_LE(socket.opens, 5);

    // Both flags change, since an output opened while unplugged is still set would report itself
    // lost again.
    socket.unplugged = false;
    socket.present = true;
    // Longer than the two seconds between attempts, so at least one falls within it.
    run(2.5f);
    EXPECT_EQ(device.outputName(), "fake");
    EXPECT_THAT(game.out(), HasSubstr("[info] Audio: the sound device is back"));
}

TEST(AudioDevice, ThePlayersVolumesScaleMusicAndEverythingElseApart) {
    test::HeadlessGame game{{.assets = test::FixturesDir() / "audio", .scene = "Audio"}};
    AudioDevice device(game.engine(), OutputChoice::Silent);
    PreferenceStore& prefs = game.engine().prefs();
    const auto music = static_cast<std::size_t>(Group::Music);
    const auto engine = static_cast<std::size_t>(Group::Engine);
    // Has to come before the loop, which stores volumes.
    EXPECT_EQ(device.Gains(), AudioDevice::kGroupBalance) << "full volume when nothing is stored";
    struct Case {
        float musicVolume, effectsVolume, musicShare, effectsShare;
    };
    // Volumes are held between 0 and 1, so 7 counts as 1 and -1 as 0. NaN, which no clamp would
    // order, counts as full volume. The engine group stands for the sounds that follow the effects
    // volume.
    for (const Case& c : {Case{0.5f, 1.0f, 0.5f, 1.0f}, Case{1.0f, 0.0f, 1.0f, 0.0f}, Case{7.0f, -1.0f, 1.0f, 0.0f},
                          Case{std::nanf(""), 0.25f, 1.0f, 0.25f}}) {
        SCOPED_TRACE(c.musicVolume);
        prefs.SetFloat(std::string(kMusicVolumeKey), c.musicVolume);
        prefs.SetFloat(std::string(kEffectsVolumeKey), c.effectsVolume);
        const GroupGains gains = device.Gains();
        EXPECT_FLOAT_EQ(gains[music], AudioDevice::kGroupBalance[music] * c.musicShare);
        EXPECT_FLOAT_EQ(gains[engine], AudioDevice::kGroupBalance[engine] * c.effectsShare);
    }
}

}  // namespace
}  // namespace platform::audio

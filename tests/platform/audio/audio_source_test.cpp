// Sources and listeners in a headless engine, heard through the silent output.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/ui/ui.h"
#include "support/test_support.h"

namespace platform::audio {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The host adds no audio device to headless runs of its own: the test adds the silent one and
// restarts the scene, so that its sources and listener start with the device there.
AudioDevice& SilentDevice(test::HeadlessGame& game) {
    Engine& engine = game.engine();
    if (auto* device = engine.subsystem<AudioDevice>()) return *device;
    auto& device = engine.AddSubsystem(std::make_unique<AudioDevice>(engine, OutputChoice::Silent));
    engine.LoadScene(game.sceneName());
    game.RunFrames(1);
    return dynamic_cast<AudioDevice&>(device);
}

// The fixture scene: a camera with the listener at the origin, and a tone looping 5 m ahead.
struct AudioGame {
    test::HeadlessGame game{{.assets = test::FixturesDir() / "audio", .scene = "Audio"}};
    AudioDevice& device = SilentDevice(game);
    AudioSource& hum = *game.Get<AudioSource>("/Hum");

    // A new source, idle: it plays on awake, but has no clip yet.
    AudioSource& Source(const std::string& clip, Vec3 position = Vec3{0.0f}) {
        GameObject& object = game.engine().CreateObject("Source");
        object.transform().SetPosition(position);
        auto& source = object.AddComponent<AudioSource>();
        source.clip = clip;
        return source;
    }

    long FramesUntilStopped(const AudioSource& source) {
        long frames = 0;
        for (; source.isPlaying() && frames < 600; ++frames) game.RunFrames(1);
        return frames;
    }

    // The peak the listener hears now, once the settings of the last frame have ramped in (and
    // come through the limiter's millisecond of delay).
    float Loudness() {
        std::vector<float> out(1024);
        for (int i = 0; i < 3; ++i) device.Render(out, 48000);
        float peak = 0.0f;
        for (float s : out) peak = std::max(peak, std::abs(s));
        return peak;
    }
};

void Invoke(AudioSource& source, const char* operation) {
    source.engine().registry().Of<AudioSource>()->FindOperation(operation)->invoke(source, {});
}

TEST(AudioSource, SceneSourcesPlayOnAwakeLoopAndAreHeardFromTheListener) {
    AudioGame g;
    ASSERT_TRUE(g.game.booted()) << g.game.err();
    EXPECT_EQ(g.device.outputName(), "silent");
    ASSERT_TRUE(g.hum.isPlaying());
    g.game.RunSeconds(3.0);
    EXPECT_TRUE(g.hum.isPlaying()) << "a 1 s loop after 3 s";
    EXPECT_GE(g.hum.time(), 0.0f);
    EXPECT_LT(g.hum.time(), 1.0f);

    const float near = g.Loudness();
    EXPECT_GT(near, 0.05f);
    g.game.Object("/Main Camera")->transform().SetPosition({0.0f, 0.0f, 85.0f});
    g.game.RunFrames(1);
    EXPECT_LT(g.Loudness(), near * 0.1f) << "80 m away instead of 5";

    Invoke(g.hum, "Stop");
    EXPECT_FALSE(g.hum.isPlaying());
    g.game.RunFrames(1);
    EXPECT_EQ(g.Loudness(), 0.0f);
    Invoke(g.hum, "Play");
    EXPECT_TRUE(g.hum.isPlaying());
    EXPECT_EQ(g.hum.time(), 0.0f);
}

TEST(AudioSource, AClipLastsItsLengthInRealTimeOverItsPitch) {
    struct Case {
        float pitch;
        float timeScale;
        double seconds;
    };
    // The clip is 1 s long; the time scale does not touch sound.
    const Case cases[] = {
        {1.0f, 1.0f, 1.0}, {2.0f, 1.0f, 0.5}, {0.5f, 1.0f, 2.0}, {1.0f, 0.0f, 1.0}, {1.0f, 3.0f, 1.0}};
    AudioGame g;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", time scale " << c.timeScale);
        AudioSource& source = g.Source("synth:impact seconds=1");
        source.pitch = c.pitch;
        g.game.engine().time().SetTimeScale(c.timeScale);
        source.Play();
        EXPECT_TRUE(source.isPlaying());
        EXPECT_NEAR(static_cast<double>(g.FramesUntilStopped(source)), c.seconds * 60.0, 1.0);
        EXPECT_EQ(source.time(), 0.0f);
    }
}

TEST(AudioSource, PauseHoldsThePlaceAndPlayResumes) {
    AudioGame g;
    AudioSource& source = g.Source("synth:impact seconds=1");
    source.Play();
    g.game.RunFrames(30);
    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    g.game.RunFrames(1);
    const float held = source.time();
    EXPECT_NEAR(held, 0.5f, 0.02f);
    g.game.RunFrames(60);
    EXPECT_EQ(source.time(), held);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(static_cast<double>(g.FramesUntilStopped(source)), (1.0 - held) * 60.0, 1.0);
}

TEST(AudioSource, OneShotsEndWithTheirSourcePointSoundsPlayOn) {
    AudioGame g;
    g.hum.Stop();
    g.game.RunFrames(1);
    ASSERT_EQ(g.Loudness(), 0.0f);

    AudioSource& source = g.Source("", {0.0f, 0.0f, 3.0f});
    source.PlayOneShot("synth:coin");
    EXPECT_FALSE(source.isPlaying()) << "a one-shot is not the source's clip";
    g.game.RunFrames(1);
    EXPECT_GT(g.Loudness(), 0.02f);
    g.game.engine().Destroy(source.gameObject());
    g.game.RunFrames(1);
    EXPECT_EQ(g.Loudness(), 0.0f) << "the one-shot goes with its source";

    AudioSource::PlayClipAtPoint(g.game.engine(), "synth:coin", {0.0f, 0.0f, 3.0f});
    g.game.RunFrames(1);
    EXPECT_GT(g.Loudness(), 0.02f);
    g.game.RunSeconds(0.5);
    EXPECT_EQ(g.Loudness(), 0.0f) << "over after its 0.45 s";

    AudioSource& off = g.Source("synth:beep");
    off.SetEnabled(false);
    off.Play();
    EXPECT_FALSE(off.isPlaying());
    EXPECT_THAT(g.game.out(), HasSubstr("[warning] AudioSource on /Source cannot play while it is disabled"));
}

TEST(AudioSource, ButtonsClickUnlessTheyAreSilenced) {
    AudioGame g;
    g.hum.Stop();
    g.game.RunFrames(1);
    auto& button = g.game.engine().CreateObject("Button").AddComponent<Button>();
    for (const char* sound : {"synth:click", ""}) {
        SCOPED_TRACE(sound);
        button.clickSound = sound;
        ASSERT_TRUE(button.Press());
        EXPECT_EQ(g.Loudness() > 0.0f, *sound != '\0') << "heard at once, over the next buffers";
        g.game.RunFrames(10);
    }
}

TEST(AudioSource, AFullMixRefusesNewSoundsWithoutLeavingThemPlaying) {
    AudioGame g;
    g.hum.Stop();
    g.game.RunFrames(1);
    AudioSource& crowd = g.Source("");
    for (std::size_t i = 0; i < AudioDevice::kMaxVoices; ++i) crowd.PlayOneShot("synth:ambience");
    AudioSource& late = g.Source("synth:beep");
    late.Play();
    late.Play();
    EXPECT_FALSE(late.isPlaying());
    const std::string out = g.game.out();
    const std::string warning = "voices already play";
    EXPECT_NE(out.find(warning), std::string::npos);
    EXPECT_EQ(out.find(warning), out.rfind(warning)) << "warned once";

    crowd.Stop();
    g.game.RunFrames(1);
    late.Play();
    EXPECT_TRUE(late.isPlaying());
}

TEST(AudioDevice, OpensTheSpeakersOnItsOwnThreadOrFallsBackToSDLsDummyDriver) {
    AudioGame g;
    AudioDevice speakers(g.game.engine(), OutputChoice::Speakers);
    // Frames go on with the silent output while the device opens; the switch is logged between frames.
    speakers.PlayAt(speakers.clips().Get("synth:beep"), {.volume = 0.0f});
    speakers.OpenSpeakers();
    EXPECT_EQ(speakers.outputName(), "silent");
    for (int i = 0; i < 1000 && speakers.openingSpeakers(); ++i) {
        speakers.Simulate(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(speakers.openingSpeakers());
    EXPECT_THAT(std::string(speakers.outputName()), AnyOf(StartsWith("sdl:"), "silent"));
    EXPECT_THAT(g.game.out(), HasSubstr("Audio output: " + std::string(speakers.outputName())));
    // Mixed on SDL's thread while this one changes the voices; silent even on a real card.
    for (int i = 0; i < 10; ++i) {
        speakers.Simulate(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(AudioDevice, GoesWhileItsSpeakersAreStillOpening) {
    AudioGame g;
    auto speakers = std::make_unique<AudioDevice>(g.game.engine(), OutputChoice::Speakers);
    speakers->OpenSpeakers();
    speakers.reset();  // waits for the opening thread, then closes what it opened
}

}  // namespace
}  // namespace platform::audio

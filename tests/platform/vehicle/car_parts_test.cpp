// The template's smaller parts: cameras, paint, engine sound and the stored switches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/audio/audio_device.h"
#include "platform/render/components.h"
#include "platform/audio/audio_source.h"
#include "test_track.h"

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

using platform::Color;
using platform::vehicle::CameraManager;
using platform::vehicle::ColorLoader;
using platform::vehicle::EngineSound;
using namespace test::track;

TEST(CameraManager, StartsOnTheFirstCameraAndWrapsFromTheLast) {
    test::HeadlessGame game(TrackSetup());
    game.RunFrames(1);
    auto& cameras = *game.Get<CameraManager>("/TestCar");
    // Joins the names of the cameras that are on, so one comparison also proves the others off:
    // two active cameras would read "ChaseBonnet".
    const auto active = [&] {
        std::string on;
        for (const char* name : {"Chase", "Bonnet", "Top"})
            if (game.Object(std::string("/TestCar/Cameras/") + name)->activeSelf()) on += name;
        return on;
    };
    EXPECT_EQ(active(), "Chase");
    std::vector<std::string> seen;
    // With three cameras the third press comes back to Chase, and the fourth shows that the cycle
    // goes on from there.
    for (int press = 0; press < 4; ++press) {
        cameras.NextCamera();
        seen.push_back(active());
    }
    EXPECT_THAT(seen, ElementsAre("Bonnet", "Top", "Chase", "Bonnet"));
}

TEST(ColorLoader, PaintsTheStoredColourOfItsCarNumberFromItsPalette) {
    // Index 2 is the last of three colours, 3 is one past the end and -1 is below it. The
    // CarColor0 case holds a valid index, but under another car's number, and the last case stores
    // nothing. All but the first must leave the paint at Color{1.0f}.
    struct Case {
        std::vector<std::string> prefs;
        int colour;  // in the palette; -1: the factory paint
    };
    // The test car is car number 1, with three colours.
    for (const Case& c : {Case{{"CarColor1=int:2"}, 2}, Case{{"CarColor1=int:3"}, -1}, Case{{"CarColor1=int:-1"}, -1},
                          Case{{"CarColor0=int:2"}, -1}, Case{{}, -1}}) {
        test::HeadlessGame game(TrackSetup(c.prefs));
        game.RunFrames(1);
        const auto& loader = *game.Get<ColorLoader>("/TestCar");
        EXPECT_EQ(loader.paint, c.colour < 0 ? Color{1.0f} : loader.palette[static_cast<std::size_t>(c.colour)])
            << ::testing::PrintToString(c.prefs);
    }
}

TEST(ColorLoader, PaintsEveryMaterialOfEachBodyObject) {
    test::HeadlessGame game(TrackSetup({"CarColor5=int:0"}));
    platform::GameObject& car = game.engine().CreateObject("Van");
    // Kept inactive while the car number, palette and bodies are filled in, and activated once
    // they are complete.
    car.SetActive(false);
    auto& paint = car.AddComponent<ColorLoader>();
    paint.carNumber = 5;
    paint.palette = {Color{0.0f, 1.0f, 0.0f, 1.0f}};
    std::vector<platform::MeshRenderer*> renderers;
    for (const char* name : {"Body", "Doors"}) {
        auto& body = game.engine().CreateObject(name, &car.transform());
        auto& renderer = body.AddComponent<platform::MeshRenderer>();
        // Two materials each, so that painting just the first would fail the check below.
        renderer.materials = {platform::Material{}, platform::Material{}};
        renderers.push_back(&renderer);
        paint.bodies.emplace_back(&body);
    }
    // A child of the same car that is left out of paint.bodies.
    auto& glass = game.engine().CreateObject("Glass", &car.transform()).AddComponent<platform::MeshRenderer>();
    car.SetActive(true);
    game.RunFrames(1);
    for (const platform::MeshRenderer* r : renderers)
        for (const platform::Material& m : r->materials) EXPECT_EQ(m.color, paint.palette[0]);
    EXPECT_EQ(glass.materials[0].color, Color{1.0f}) << "what is not a body keeps its colour";
}

TEST(EngineSound, FollowsTheCarAndStopsWhenDisabledOrSilent) {
    test::HeadlessGame game(TrackSetup());
    // The silent device is added only if the game has no audio device yet.
    if (!game.engine().subsystem<platform::audio::AudioDevice>())
        game.engine().AddSubsystem(
            std::make_unique<platform::audio::AudioDevice>(game.engine(), platform::audio::OutputChoice::Silent));
    // The level is switched off so that it cannot end the drive below.
    game.Object("/Level0")->SetActive(false);
    game.RunFrames(1);
    auto& source = *game.Get<platform::AudioSource>("/TestCar");
    auto& sound = *game.Get<EngineSound>("/TestCar");
    EXPECT_TRUE(source.isPlaying());
    EXPECT_TRUE(source.loop);
    EXPECT_NEAR(source.revs, sound.idleRpm, 1.0f);
    EXPECT_NEAR(source.volume, sound.idleVolume, 0.01f);

    Drive(game, 3.0f, 1.0f);
    EXPECT_GT(sound.state().gear, 1) << "about 30 of 50 km/h";
    EXPECT_GT(source.revs, 2000.0f);
    EXPECT_NEAR(source.load, 1.0f, 0.05f);
    // Taken while the throttle is still full, to compare with the volume after letting go.
    const float pulling = source.volume;
    Drive(game, 0.3f, 0.0f);
    EXPECT_LT(source.load, 0.05f) << "let go";
    EXPECT_LT(source.volume, pulling) << "off the throttle it quietens";

    // Disabling must stop the source at once, with no frame in between. Starting again and the
    // silent flag are checked after a frame has run.
    sound.SetEnabled(false);
    EXPECT_FALSE(source.isPlaying());
    sound.SetEnabled(true);
    game.RunFrames(1);
    EXPECT_TRUE(source.isPlaying());
    sound.silent = true;  // a garage car
    game.RunFrames(1);
    EXPECT_FALSE(source.isPlaying());
}

TEST(EngineSound, TheRevsClimbThroughTheGearsAndDropAtEachChange) {
    // Step takes the previous state and returns the next one, so the sound runs here without a
    // game or a car; the loops carry `state` from call to call.
    EngineSound sound;  // four gears, changing up at 5200 rpm at full throttle
    EngineSound::State state;
    std::vector<float> dropsAt;
    float last = 0.0f;
    int gear = 1;
    // Full throttle from standing to the top speed in 10 s, at 60 frames a second.
    for (int frame = 0; frame <= 600; ++frame) {
        // The second argument is the speed as a share of the top speed: frame 300 gives 0.5 and
        // frame 600 gives 1.
        state = sound.Step(state, static_cast<float>(frame) / 600.0f, 1.0f, 1.0f / 60.0f);
        if (state.gear != gear) {
            // Gears must go up one at a time. `last` still holds the revs of the frame before,
            // while `state` already has those of the new gear, so `last` is what tells where the
            // change came.
            EXPECT_EQ(state.gear, gear + 1);
            gear = state.gear;
            dropsAt.push_back(last);
        }
        if (frame == 0) {
            EXPECT_GT(state.rpm, sound.idleRpm + 1000.0f) << "the throttle raises the revs standing";
        }
        // At a shift point of 5200 rpm this is a ceiling of 5980; the check after the loop wants
        // every change to come from above 4420.
        EXPECT_LE(state.rpm, sound.shiftRpm * 1.15f);
        last = state.rpm;
    }
    EXPECT_EQ(gear, 4);
    // Going from first to fourth gear takes three changes.
    ASSERT_EQ(dropsAt.size(), 3u);
    for (const float before : dropsAt) EXPECT_GT(before, sound.shiftRpm * 0.85f) << "changed up near the shift point";
    // Let go at the top: the load goes at once, the revs follow the speed down, gears step down.
    for (int frame = 0; frame < 660; ++frame)
        state = sound.Step(state, std::max(0.0f, 1.0f - static_cast<float>(frame) / 600.0f), 0.0f, 1.0f / 60.0f);
    // The speed reaches 0 at frame 600 and is held there by std::max; the 60 frames after that,
    // one second, give the revs time to settle at idle.
    EXPECT_LT(state.load, 0.01f);
    EXPECT_EQ(state.gear, 1);
    EXPECT_NEAR(state.rpm, sound.idleRpm, 50.0f);
}

TEST(TemplateSettings, SwitchesStoreThreeForOnAndZeroForOff) {
    test::HeadlessGame game(TrackSetup());
    platform::GameObject& menu = game.engine().CreateObject("Settings");
    auto& settings = menu.AddComponent<platform::vehicle::SettingsMenu>();
    auto& controls = menu.AddComponent<platform::vehicle::ControlSelection>();
    const platform::TypeInfo* type = game.engine().registry().Find("SettingsMenu");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->FindOperation("SetAmbientSound")->arg, platform::ArgKind::Bool) << "bindable to a toggle";

    settings.SetAmbientSound(true);
    settings.SetShaft(false);
    controls.SetControlType(1);
    // The fallback of -1 is a value no switch stores, so a key that was never written cannot pass
    // for an "off". Both switches are set each way in the course of the test, while the control
    // type is stored as the number given.
    EXPECT_EQ(game.prefs().GetInt("AmbientSound", -1), 3);
    EXPECT_EQ(game.prefs().GetInt("Shaft", -1), 0);
    EXPECT_EQ(game.prefs().GetInt("ControlType", -1), 1);
    settings.SetAmbientSound(false);
    settings.SetShaft(true);
    EXPECT_EQ(game.prefs().GetInt("AmbientSound", -1), 0);
    EXPECT_EQ(game.prefs().GetInt("Shaft", -1), 3);
}

}  // namespace

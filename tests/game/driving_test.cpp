// Driving the car from the keyboard, a gamepad and the on-screen controls, under the chase
// camera, with the camera button and the stored display and sound switches.
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/chase_camera.h"
#include "game/driving.h"
#include "game/driving_input.h"
#include "platform/input/input.h"
#include "platform/render/effects.h"
#include "platform/ui/layout.h"
#include "support/test_support.h"

namespace {

using platform::Vec3;
using platform::vehicle::VehicleController;

// The driving track scene with the game's own car and driving templates.
class DrivingAssets {
public:
    DrivingAssets() {
        std::filesystem::create_directory_symlink(test::FixturesDir() / "driving" / "scenes", _dir / "scenes");
        std::filesystem::create_directory_symlink(test::AssetsDir() / "templates", _dir / "templates");
    }
    const std::filesystem::path& path() const { return _dir.path(); }

private:
    test::TempDir _dir;
};

test::GameSetup DrivingSetup(const DrivingAssets& assets, std::vector<std::string> prefs = {}) {
    return {.assets = assets.path(),
            .scene = "DrivingTrack",
            .setPrefs = std::move(prefs),
            .registerExtra = [](platform::ComponentRegistry& registry) {
                // Until the game registers them itself.
                if (!registry.Of<InputSystem>()) Kelvaro::Game::RegisterDrivingComponents(registry);
            }};
}

struct Track {
    explicit Track(std::vector<std::string> prefs = {}) : game(DrivingSetup(assets, std::move(prefs))) {
        game.RunSeconds(0.5);  // settle on the springs; the input and the camera find the car
    }
    VehicleController& car() { return *VehicleController::FindFirst(game.scene()); }
    platform::Transform& body() { return car().transform(); }
    platform::Input& input() { return *game.engine().subsystem<platform::Input>(); }
    platform::GameObject& mainCamera() { return *game.Object("/Main Camera"); }
    platform::Camera& camera() { return *mainCamera().GetComponent<platform::Camera>(); }

    DrivingAssets assets;
    test::HeadlessGame game;
};

// Degrees from +Z, growing toward +X (a right turn).
float HeadingOf(const Vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }

TEST(DrivingInput, ForwardControlsDriveTheCarAndTheHandbrakeHoldsIt) {
    struct Case {
        const char* name;
        void (*press)(platform::Input&, bool);
    };
    const Case cases[] = {
        {"up arrow", [](platform::Input& in, bool down) { in.SetKey("up", down); }},
        {"w", [](platform::Input& in, bool down) { in.SetKey("w", down); }},
        {"right trigger",
         [](platform::Input& in, bool down) { in.ForceAxis("Right Trigger", down ? std::optional(1.0f) : std::nullopt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track track;
        ASSERT_TRUE(track.game.booted()) << track.game.err();
        c.press(track.input(), true);
        track.game.RunSeconds(2.0);
        EXPECT_GT(track.body().position().z, 3.0f);
        EXPECT_GT(track.car().SpeedKmh(), 10.0f);
        EXPECT_NEAR(track.body().position().x, 0.0f, 0.2f);

        // Space with the throttle still held: full throttle and the handbrake in one frame.
        track.input().SetKey("space", true);
        track.game.RunSeconds(3.0);
        EXPECT_EQ(track.car().throttle(), 1.0f);
        EXPECT_TRUE(track.car().handbrake());
        EXPECT_NEAR(track.car().SpeedKmh(), 0.0f, 1.0f);

        c.press(track.input(), false);
        track.input().SetKey("space", false);
        track.game.RunSeconds(0.5);
        EXPECT_EQ(track.car().throttle(), 0.0f);
        EXPECT_FALSE(track.car().handbrake());
    }
}

// The brake keys and the left trigger brake, and back the car up once it stands; the space bar
// is the handbrake only and keeps holding it.
TEST(DrivingInput, HoldingTheBrakeAtAStandstillReversesButTheHandbrakeHolds) {
    struct Case {
        const char* name;
        void (*hold)(platform::Input&, bool);
        bool reverses;
    };
    const Case cases[] = {
        {"down", [](platform::Input& in, bool down) { in.SetKey("down", down); }, true},
        {"s", [](platform::Input& in, bool down) { in.SetKey("s", down); }, true},
        {"left trigger",
         [](platform::Input& in, bool down) { in.ForceAxis("Left Trigger", down ? std::optional(1.0f) : std::nullopt); }, true},
        {"space", [](platform::Input& in, bool down) { in.SetKey("space", down); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track track;
        // Rolling forward first: the brake stops the car before anything backs it up.
        track.input().SetKey("up", true);
        track.game.RunSeconds(1.5);
        track.input().SetKey("up", false);
        c.hold(track.input(), true);
        track.game.RunSeconds(0.2);
        EXPECT_GE(track.car().SpeedKmh(), 0.0f) << "still braking";
        track.game.RunSeconds(3.0);
        EXPECT_EQ(track.car().reversing(), c.reverses);
        if (c.reverses) EXPECT_LT(track.car().SpeedKmh(), -5.0f);
        else EXPECT_NEAR(track.car().SpeedKmh(), 0.0f, 0.2f);

        c.hold(track.input(), false);
        track.game.RunSeconds(0.5);  // the keys' axis eases back to 0
        EXPECT_FALSE(track.car().reversing()) << "letting go ends the reverse";
    }
}

TEST(DrivingInput, HorizontalSteersTheWayItPoints) {
    const std::pair<const char*, float> cases[] = {{"right", 1.0f}, {"d", 1.0f}, {"left", -1.0f}, {"a", -1.0f}};
    for (const auto& [key, side] : cases) {
        SCOPED_TRACE(key);
        Track track;
        track.input().SetKey("up", true);
        track.input().SetKey(key, true);
        track.game.RunSeconds(2.5);
        EXPECT_NEAR(track.car().steering(), side, 1e-4f);
        EXPECT_GT(HeadingOf(track.body().forward()) * side, 20.0f);
    }
}

// The window rectangle's centre of a UI object, where a finger would press it.
platform::Vec2 CentreOf(Track& track, const std::string& path) {
    const platform::GameObject* target = track.game.Object(path);
    for (const platform::UiElement& e : platform::LayoutUi(track.game.scene(), track.input().windowSize()))
        if (e.object == target) return e.rect.min() + e.rect.size() * 0.5f;
    ADD_FAILURE() << path << " is not on screen";
    return {};
}

TEST(DrivingInput, OnScreenArrowsShowOnlyWhenChosen) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{}, false}, {{"ControlType=int:0"}, false}, {{"ControlType=int:3"}, false}, {{"ControlType=int:1"}, true}};
    for (const auto& [prefs, shown] : cases) {
        SCOPED_TRACE(prefs.empty() ? "absent" : prefs.front());
        Track track(prefs);
        EXPECT_EQ(track.game.Object("/DrivingControls/Arrows")->activeSelf(), shown);
        EXPECT_TRUE(track.game.Object("/DrivingControls/CameraButton")->activeInHierarchy());
    }
}

TEST(DrivingInput, TouchingThePedalsAndArrowsDrivesTheCar) {
    Track track({"ControlType=int:1"});
    const platform::Vec2 gas = CentreOf(track, "/DrivingControls/Pedals/Gas");
    const platform::Vec2 right = CentreOf(track, "/DrivingControls/Arrows/Right");
    // One finger on the gas, another on the right arrow.
    track.input().SetTouch(0, platform::TouchPhase::Began, gas);
    track.input().SetTouch(1, platform::TouchPhase::Began, right);
    track.game.RunSeconds(2.5);
    EXPECT_EQ(track.car().throttle(), 1.0f);
    EXPECT_EQ(track.car().steering(), 1.0f);
    EXPECT_GT(track.body().position().z, 3.0f);
    EXPECT_GT(HeadingOf(track.body().forward()), 20.0f);
    // The handbrake operation only lets the throttle go while the car moves...
    auto& input = *track.game.Get<InputSystem>("/DrivingControls");
    input.HandBrake();
    track.game.RunFrames(1);
    EXPECT_EQ(track.car().throttle(), 0.0f);
    EXPECT_FALSE(track.car().handbrake());

    track.input().SetTouch(0, platform::TouchPhase::Ended, gas);
    track.input().SetTouch(1, platform::TouchPhase::Ended, right);
    track.game.RunFrames(3);
    EXPECT_EQ(track.car().throttle(), 0.0f);
    EXPECT_EQ(track.car().steering(), 0.0f);

    // The on-screen handbrake holds the car like the space bar.
    const platform::Vec2 handbrake = CentreOf(track, "/DrivingControls/Pedals/Handbrake");
    track.input().SetTouch(0, platform::TouchPhase::Began, handbrake);
    track.game.RunSeconds(3.0);
    EXPECT_TRUE(track.car().handbrake());
    EXPECT_NEAR(track.car().SpeedKmh(), 0.0f, 1.0f);
    // ...and reverses once it stands.
    input.HandBrake();
    track.game.RunFrames(1);
    EXPECT_EQ(track.car().throttle(), -1.0f);
}

// Each stored control type has its on-screen controls; a type without any gets arrows and
// pedals the moment a finger touches the screen.
TEST(DrivingInput, EveryControlTypeCanBeDrivenByTouch) {
    struct Case {
        std::vector<std::string> prefs;
        bool wheel, arrows, pedals;
    };
    const Case cases[] = {{{}, true, false, true},
                          {{"ControlType=int:0"}, true, false, true},
                          {{"ControlType=int:1"}, false, true, true},
                          {{"ControlType=int:3"}, false, false, false},
                          {{"ControlType=int:7"}, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefs.empty() ? "absent" : c.prefs.front());
        Track track(c.prefs);
        const auto shown = [&](const char* name) { return track.game.Object(std::string("/DrivingControls/") + name)->activeSelf(); };
        EXPECT_EQ(shown("Wheel"), c.wheel);
        EXPECT_EQ(shown("Arrows"), c.arrows);
        EXPECT_EQ(shown("Pedals"), c.pedals);
        if (c.pedals) continue;
        track.input().SetTouch(0, platform::TouchPhase::Began, {640.0f, 300.0f});
        track.game.RunFrames(2);
        EXPECT_TRUE(shown("Arrows") && shown("Pedals")) << "a touch screen is never left without controls";
    }
}

// The wheel steers as far as it is dragged, under a scene that reads the keyboard; the keys take
// over again as soon as they are used.
TEST(DrivingInput, TheSteeringWheelSteersAsFarAsItIsDraggedAndTheKeysTakeBackOver) {
    Track track;
    const platform::Vec2 wheel = CentreOf(track, "/DrivingControls/Wheel");
    const platform::Vec2 gas = CentreOf(track, "/DrivingControls/Pedals/Gas");
    const float width = track.input().windowSize().x;
    track.input().SetTouch(0, platform::TouchPhase::Began, gas);
    track.input().SetTouch(1, platform::TouchPhase::Began, wheel);
    track.game.RunFrames(1);
    track.input().SetTouch(1, platform::TouchPhase::Moved, wheel + platform::Vec2(0.05f * width, 0.0f));
    track.game.RunFrames(2);
    EXPECT_EQ(track.car().throttle(), 1.0f);
    EXPECT_NEAR(track.car().steering(), 0.5f, 0.01f) << "half way to full lock";
    track.input().SetTouch(1, platform::TouchPhase::Moved, wheel - platform::Vec2(0.3f * width, 0.0f));
    track.game.RunSeconds(2.0);
    EXPECT_EQ(track.car().steering(), -1.0f);
    EXPECT_LT(HeadingOf(track.body().forward()), -20.0f) << "it turned left";
    track.input().SetTouch(1, platform::TouchPhase::Ended, wheel);
    track.game.RunFrames(2);
    EXPECT_EQ(track.car().steering(), 0.0f) << "the wheel springs back";

    track.input().SetTouch(0, platform::TouchPhase::Ended, gas);
    track.input().SetKey("right", true);
    track.game.RunSeconds(0.5);
    EXPECT_EQ(track.game.Get<InputSystem>("/DrivingControls")->controllType, InputType::Keyboard);
    EXPECT_GT(track.car().steering(), 0.5f);
}

TEST(DrivingInput, SceneDataCanFixTheScheme) {
    Track track({"ControlType=int:1"});
    // A fixed scheme is stored on creation, over what the player chose...
    track.game.Object("/Ground")->AddComponent<Kelvaro::Game::CustomInputSystem>();
    EXPECT_EQ(track.game.prefs().GetInt("ControlType", -1), 3);
    // ...and autoSwitch makes an input mobile on its first frame, whatever its type.
    auto& pinned = track.game.Object("/Ground")->AddComponent<InputSystem>();
    pinned.autoSwitch = true;
    track.game.RunFrames(1);
    EXPECT_EQ(pinned.controllType, InputType::Mobile);
}

TEST(ChaseCamera, SitsBehindTheCarAndFollowsItsTurns) {
    Track track;
    const auto behind = [&] {
        const Vec3 toCar = track.body().position() - track.mainCamera().transform().position();
        return std::abs(HeadingOf(toCar) - HeadingOf(track.body().forward()));
    };
    EXPECT_LT(behind(), 1.0f);
    EXPECT_NEAR(glm::length(glm::vec2(track.body().position().x - track.mainCamera().transform().position().x,
                                      track.body().position().z - track.mainCamera().transform().position().z)),
                7.0f, 0.1f);
    EXPECT_GT(track.mainCamera().transform().position().y, track.body().position().y + 2.0f);
    EXPECT_NEAR(track.camera().fieldOfView, 60.0f, 0.2f) << "at rest, but for the springs' last bounce";

    track.input().SetKey("up", true);
    track.input().SetKey("right", true);
    track.game.RunSeconds(3.0);
    EXPECT_GT(HeadingOf(track.body().forward()), 45.0f);
    EXPECT_LT(behind(), 60.0f) << "the camera turns after the car, a little behind";
    track.input().SetKey("right", false);
    track.game.RunSeconds(2.0);
    EXPECT_LT(behind(), 3.0f) << "and catches up once it drives straight";
}

TEST(ChaseCamera, FieldOfViewWidensWithSpeedWithinItsLimits) {
    Track track;
    auto& follow = *track.mainCamera().GetComponent<SmoothFollow>();
    track.input().SetKey("up", true);
    track.game.RunSeconds(3.0);
    const float expected = 60.0f + follow.speedMph() / 5.0f;
    EXPECT_GT(track.camera().fieldOfView, 63.0f);
    EXPECT_NEAR(track.camera().fieldOfView, expected, 0.5f);

    // 45 m/s is about 100 mph: the target of 80 degrees is held at the widest, 74.
    for (int frame = 0; frame < 20; ++frame) {
        track.car().rigidbody()->SetVelocity({0.0f, 0.0f, 45.0f});
        track.game.RunFrames(1);
        EXPECT_LE(track.camera().fieldOfView, 74.0f);
    }
    EXPECT_FLOAT_EQ(track.camera().fieldOfView, 74.0f);

    track.input().SetKey("up", false);
    track.car().rigidbody()->SetVelocity({0.0f, 0.0f, 0.0f});
    track.input().SetKey("space", true);
    track.game.RunSeconds(3.0);
    EXPECT_NEAR(track.camera().fieldOfView, 60.0f, 0.2f) << "back to the narrowest at rest";
}

TEST(CameraSwitch, TheCameraButtonCyclesTheViews) {
    Track track;
    auto& cameraSwitch = *track.game.Get<CameraSwitch>("/DrivingControls");
    platform::GameObject& far = *track.game.Object("/DrivingControls/Views/Far Camera");
    platform::Button& button = *track.game.Get<platform::Button>("/DrivingControls/CameraButton");
    EXPECT_EQ(platform::Camera::main(track.game.scene()), &track.camera());

    ASSERT_TRUE(button.Press());
    track.game.RunFrames(2);
    EXPECT_EQ(cameraSwitch.current(), 1);
    EXPECT_FALSE(track.mainCamera().activeSelf());
    EXPECT_TRUE(far.activeSelf());
    EXPECT_EQ(&platform::Camera::main(track.game.scene())->gameObject(), &far);
    // The far view finds the car when it first shows and stands behind it.
    EXPECT_TRUE(far.GetComponent<SmoothFollow>()->placed());
    EXPECT_LT(far.transform().position().z, track.body().position().z - 10.0f);

    ASSERT_TRUE(button.Press());
    EXPECT_EQ(cameraSwitch.current(), 0);
    EXPECT_TRUE(track.mainCamera().activeSelf());
    EXPECT_FALSE(far.activeSelf());
}

TEST(SettingsLoader, StoredSwitchesTurnTheEffectsAndAmbienceOnOnlyAtThree) {
    struct Case {
        int value;
        bool on;
    };
    for (const Case c : {Case{3, true}, Case{0, false}, Case{1, false}}) {
        SCOPED_TRACE(c.value);
        const std::string v = std::to_string(c.value);
        Track track({"AmbientSound=int:" + v, "Shaft=int:" + v, "amplifyColor=int:" + v});
        EXPECT_EQ(track.game.Get<platform::AudioSource>("/DrivingControls")->isPlaying(), c.on);
        EXPECT_EQ(track.mainCamera().GetComponent<platform::LightShaftsEffect>()->enabled(), c.on);
        EXPECT_EQ(track.mainCamera().GetComponent<platform::BloomEffect>()->enabled(), c.on);
    }
    Track unset;
    EXPECT_FALSE(unset.game.Get<platform::AudioSource>("/DrivingControls")->isPlaying());
    EXPECT_FALSE(unset.mainCamera().GetComponent<platform::LightShaftsEffect>()->enabled());
}

TEST(Timer, ShowsMinutesSecondsAndHundredthsSinceItsFirstFrame) {
    const std::pair<double, const char*> cases[] = {{125.555, "02 : 05 : 55"}, {6000.25, "100 : 00 : 25"}};
    for (const auto& [seconds, shown] : cases) {
        SCOPED_TRACE(shown);
        Track track;  // the timer started on the first frame, at 1/60 s; it is now 0.5 s
        // One frame then brings the clock to `seconds` after the timer's start.
        track.game.engine().time().SetTimeScale(static_cast<float>(seconds * 60.0 - 29.0));
        track.game.RunFrames(1);
        EXPECT_EQ(track.game.Get<platform::Text>("/DrivingControls/Timer")->text, shown);
    }
}

}  // namespace

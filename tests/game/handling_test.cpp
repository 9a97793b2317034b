// Every car of the catalogue on the real city's streets, driven with the keys: how it stops.
#include <string>

#include <gtest/gtest.h>

#include "game/parking_feedback.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/render/effects.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/parking_logic.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/autopilot.h"
#include "support/test_support.h"

namespace {

using platform::Vec3;
using platform::vehicle::VehicleController;

constexpr int kCars = 6;

// Free driving with car `car`, standing at the start, facing up the avenue.
struct FreeDrive {
    explicit FreeDrive(int car)
        : game({.scene = "City", .setPrefs = {"CurrentScene=text:City", "CarIndex=int:" + std::to_string(car)}}) {
        game.RunSeconds(1.0);
    }
    VehicleController& car() { return *VehicleController::FindFirst(game.scene()); }
    platform::Input& input() { return *game.engine().subsystem<platform::Input>(); }
    Vec3 at() { return car().transform().position(); }
    // Up to 30 km/h on the throttle; then the keys in `hold` (none: let go) until it stands.
    // The metres it took.
    float StopFromThirty(const char* hold) {
        input().SetKey("up", true);
        if (!game.RunUntil([&] { return car().SpeedKmh() >= 30.0f; }, 8.0)) return -1.0f;
        input().SetKey("up", false);
        if (hold) input().SetKey(hold, true);
        const Vec3 from = at();
        // The brake key is let go as soon as the car stands, before it would back up.
        const bool stood = game.RunUntil([&] { return car().SpeedKmh() < 0.5f; }, 20.0);
        if (hold) input().SetKey(hold, false);
        return stood ? glm::length(at() - from) : -1.0f;
    }
    test::HeadlessGame game;
};

// Released at 30 km/h every car rolls to rest within 15 to 25 m, as a car in gear does, so an
// overshot bay is a few metres of reverse away; the brake and the handbrake stop it within a
// third of that.
TEST(Handling, EveryCarLetGoAtThirtyStopsWithinTwentyFiveMetresAndBrakedMuchSooner) {
    for (int index = 0; index < kCars; ++index) {
        SCOPED_TRACE("car " + std::to_string(index));
        float coasting = 0.0f;
        for (const char* hold : {static_cast<const char*>(nullptr), "down", "space"}) {
            SCOPED_TRACE(hold ? hold : "let go");
            FreeDrive drive(index);
            ASSERT_TRUE(drive.game.booted()) << drive.game.err();
            const float metres = drive.StopFromThirty(hold);
            ASSERT_GT(metres, 0.0f) << "it reached 30 km/h and stopped";
            if (!hold) {
                EXPECT_GE(metres, 15.0f);
                EXPECT_LE(metres, 25.0f);
                coasting = metres;
            } else {
                EXPECT_LT(metres, coasting / 3.0f);
            }
        }
    }
}

// Level 1 with car `car` at its start and one more prop of the levels' own, `metres` ahead of the
// car's centre (behind it when negative), across its way.
struct Knock {
    Knock(int car, const char* prop, float metres)
        : game({.scene = "City",
                .setPrefs = {"CurrentScene=text:Levels", "LevelID=int:0", "CarIndex=int:" + std::to_string(car)}}) {
        game.RunSeconds(1.0);
        std::vector<std::string> errors;
        const platform::TemplateRef source = game.engine().templates().Get(std::string("Prefabs/Props/") + prop, errors);
        const platform::Transform& body = this->car().transform();
        if (source)
            obstacle = &game.engine().Instantiate(*source, body.position() + body.forward() * metres, body.rotation(),
                                                  &level().transform());
        game.RunFrames(1);
    }
    VehicleController& car() { return *VehicleController::FindFirst(game.scene()); }
    platform::vehicle::ParkingLogic& level() { return *game.Get<platform::vehicle::ParkingLogic>("/Career/Level1"); }
    test::HeadlessGame game;
    platform::GameObject* obstacle = nullptr;
};

// A knocked cone or barrier is shoved aside and then lets the car by, whichever way the car drives
// into it and however heavy the car: two seconds after the touch the car is metres on, the touch
// counted once, with its sound and sparks.
TEST(Handling, ACarDrivenIntoAConeOrABarrierPushesItAsideAndGoesOn) {
    struct Case {
        int car;
        const char* prop;
        const char* key;
        float metres;
    };
    for (const Case c : {Case{0, "Cone", "up", 4.5f}, Case{0, "Barrier", "up", 4.5f}, Case{0, "Cone", "down", -4.5f},
                         Case{0, "Barrier", "down", -4.5f}, Case{4, "Cone", "up", 5.0f},
                         Case{4, "Barrier", "down", -5.0f}}) {
        SCOPED_TRACE(testing::Message() << "car " << c.car << ", " << c.prop << ", " << c.key);
        Knock knock(c.car, c.prop, c.metres);
        ASSERT_TRUE(knock.game.booted()) << knock.game.err();
        ASSERT_NE(knock.obstacle, nullptr);
        const Vec3 placed = knock.obstacle->transform().position();
        knock.game.engine().subsystem<platform::Input>()->SetKey(c.key, true);
        ASSERT_TRUE(knock.game.RunUntil([&] { return knock.level().touches() > 0; }, 6.0)) << "it got there";
        const Vec3 atTouch = knock.car().transform().position();
        EXPECT_TRUE(knock.obstacle->GetComponent<platform::AudioSource>()->isPlaying());
        EXPECT_GT(knock.obstacle->GetComponent<platform::ParticleSystem>()->particleCount(), 0u);
        knock.game.RunSeconds(2.0);
        EXPECT_GT(glm::length(knock.obstacle->transform().position() - placed), 0.3f) << "it was shoved";
        EXPECT_GT(glm::length(knock.car().transform().position() - atTouch), 2.5f) << "the car got away";
        EXPECT_EQ(knock.level().touches(), 1);
    }
}

Kelvaro::Game::ParkingFeedback& Feedback(test::HeadlessGame& game) {
    return *game.Get<Kelvaro::Game::ParkingFeedback>("/Career");
}

// The bay's outline is dashed until the car stands in it with all four wheels, then solid; the
// autopilot's park of level 1 shows both, and no hint while it drives.
TEST(ParkingFeedback, TheOutlineTurnsSolidOnlyWithAllFourWheelsInTheBay) {
    Knock park(0, "Cone", -30.0f);  // the spare cone well behind the car
    ASSERT_TRUE(park.game.booted()) << park.game.err();
    ASSERT_NE(park.game.Get<Kelvaro::Game::ParkingFeedback>("/Career"), nullptr);
    const Kelvaro::Game::ParkingFeedback& feedback = Feedback(park.game);
    platform::GameObject& bay = *park.level().bay;
    ASSERT_NE(bay.transform().Find("OutlineDashed"), nullptr);
    EXPECT_TRUE(bay.transform().Find("OutlineDashed")->gameObject().activeSelf());
    EXPECT_FALSE(bay.transform().Find("OutlineSolid")->gameObject().activeSelf());
    test::Autopilot pilot(park.game.engine());
    ASSERT_TRUE(pilot.ok());
    bool wasSolid = false;
    while (park.level().result() == platform::vehicle::LevelResult::Playing && park.game.engine().time().time() < 60.0) {
        pilot.Steer();
        park.game.RunFrames(1);
        ASSERT_EQ(feedback.outlineSolid(), park.level().CarInBay());
        EXPECT_EQ(bay.transform().Find("OutlineSolid")->gameObject().activeSelf(), feedback.outlineSolid());
        wasSolid |= feedback.outlineSolid();
        if (!park.level().CarInBay()) {
            EXPECT_EQ(feedback.hint(), "") << "no hint on the way";
        }
    }
    pilot.Release();
    EXPECT_TRUE(wasSolid);
}

// Standing near the bay but not fully in it, the hint says which way to move.
TEST(ParkingFeedback, StandingNotFullyInTheBayTheHintSaysWhichWayToMove) {
    struct Case {
        float x;
        float z;
        float yawDegrees;
        const char* hint;
    };
    for (const Case c : {Case{0.0f, 2.3f, 0.0f, "Back up a little: the front wheels are over the line"},
                         Case{0.0f, -3.0f, 0.0f, "Pull forward a little: the rear wheels are not in yet"},
                         Case{1.2f, 0.0f, 0.0f, "Move over: the wheels on one side are over the line"},
                         Case{0.5f, 0.0f, 35.0f, "Straighten up: the car stands crooked in the bay"}}) {
        SCOPED_TRACE(c.hint);
        Knock park(0, "Cone", -30.0f);
        const platform::Transform& bay = park.level().bay->transform();
        park.car().transform().SetPositionAndRotation(
            bay.TransformPoint({c.x, 0.05f, c.z}), bay.rotation() * platform::QuatFromEuler({0.0f, c.yawDegrees, 0.0f}));
        park.game.RunSeconds(0.3);
        EXPECT_EQ(Feedback(park.game).hint(), "") << "not before it has stood a moment";
        park.game.RunSeconds(1.5);
        EXPECT_FALSE(park.level().CarInBay());
        EXPECT_EQ(Feedback(park.game).hint(), c.hint);
        EXPECT_EQ(park.game.Get<platform::Text>("/ParkingHint/Panel/Label")->text, c.hint);
        EXPECT_TRUE(park.game.Object("/ParkingHint")->activeSelf());
        park.game.engine().subsystem<platform::Input>()->SetKey("up", true);
        park.game.RunSeconds(0.3);
        EXPECT_EQ(Feedback(park.game).hint(), "") << "gone as the car moves";
        EXPECT_FALSE(park.game.Object("/ParkingHint")->activeSelf());
    }
}

}  // namespace

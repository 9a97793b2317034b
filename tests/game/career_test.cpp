// The ten career levels of the real city, driven by the autopilot with the player's controls.
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/collidable_object.h"
#include "platform/physics/components/physics_system.h"
#include "platform/vehicle/vehicle.h"
#include "support/autopilot.h"
#include "support/test_support.h"

namespace {

using platform::Vec3;
using platform::vehicle::LevelResult;
using platform::vehicle::ParkingLogic;
using platform::vehicle::VehicleController;

struct Career {
    explicit Career(int level, int car = 0)
        : game({.scene = "City",
                .setPrefs = {"CurrentScene=text:Levels", "LevelID=int:" + std::to_string(level),
                             "CarIndex=int:" + std::to_string(car)}}) {
        game.RunFrames(2);
    }
    ParkingLogic& level() { return *test::Autopilot(game.engine()).level(); }
    VehicleController& car() { return *VehicleController::FindFirst(game.scene()); }
    test::HeadlessGame game;
};

// Each level from its spawn point into its bay, through the finish windows' next buttons as a
// player goes: won within the limit with two stars or more, and the limits leave less slack over
// the autopilot's time from one level to the next.
TEST(CareerLevels, TheAutopilotWinsEveryLevelAndEachLeavesLessSlackThanTheOneBefore) {
    Career career(0);
    ASSERT_TRUE(career.game.booted()) << career.game.err();
    const auto runs = test::PlayCareer(career.game.engine(), [&] { career.game.RunFrames(1); }, 10);
    ASSERT_EQ(runs.size(), 10u);
    float slack = INFINITY;
    for (const test::LevelRun& run : runs) {
        SCOPED_TRACE("level " + std::to_string(run.level + 1));
        EXPECT_EQ(run.result, LevelResult::Won);
        EXPECT_GE(run.stars, 2);
        EXPECT_LE(run.seconds, run.limit);
        EXPECT_LT(run.limit / run.seconds, slack);
        slack = run.limit / run.seconds;
    }
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(career.game.prefs().GetInt("Completed" + n, 0), 1) << i;
        EXPECT_EQ(career.game.prefs().GetInt("Star" + n, 0), runs[static_cast<std::size_t>(i)].stars) << i;
        EXPECT_NEAR(career.game.prefs().GetFloat("Seconds" + n, 0.0f), runs[static_cast<std::size_t>(i)].seconds, 0.01f);
    }
    EXPECT_LT(slack, 1.5f) << "the last level asks for more than the autopilot's two stars";
}

// A player who buys any car can win every level with it: the autopilot wins each level with
// each of the other cars too, with two stars or more, within the limits set by the hatchback.
TEST(CareerLevels, EveryCarWinsEveryLevelWithTwoStarsOrMore) {
    for (int car = 1; car < 6; ++car)
        for (int index = 0; index < 10; ++index) {
            SCOPED_TRACE("car " + std::to_string(car) + ", level " + std::to_string(index + 1));
            Career career(index, car);
            ASSERT_TRUE(career.game.booted()) << career.game.err();
            ASSERT_EQ(test::DriveLevel(career.game.engine(), [&] { career.game.RunFrames(1); }), LevelResult::Won);
            EXPECT_GE(career.level().stars(), 2) << career.level().touches() << " touches, "
                                                 << career.level().elapsed() << " s of " << career.level().timeLimit;
        }
}

// Levels in a row with a car that knocks a prop on level 9: the prop, let through and then
// cleared away, leaves nothing behind in the physics that could swallow the finish volume.
TEST(CareerLevels, TheSuvPlaysTheLastThreeLevelsInARow) {
    Career career(7, 4);
    const auto runs = test::PlayCareer(career.game.engine(), [&] { career.game.RunFrames(1); }, 3);
    ASSERT_EQ(runs.size(), 3u);
    for (const test::LevelRun& run : runs) EXPECT_EQ(run.result, LevelResult::Won) << run.level + 1;
}

// Rolling into the bay is not yet a win: the window waits until the car has stood in it.
TEST(CareerLevels, TheFinishWindowOpensOnlyOnceTheLevelIsWonAndCutsTheEngine) {
    Career career(0);
    platform::GameObject& window = *career.game.Object("/Canvas/LevelFinished");
    test::Autopilot pilot(career.game.engine());
    ASSERT_TRUE(pilot.ok());
    bool inBayUnwon = false;
    while (career.level().result() == LevelResult::Playing && career.game.engine().time().time() < 60.0) {
        pilot.Steer();
        career.game.RunFrames(1);
        inBayUnwon |= career.level().CarInBay() && career.level().result() == LevelResult::Playing;
        ASSERT_FALSE(window.activeSelf() && career.level().result() != LevelResult::Won);
    }
    pilot.Release();
    EXPECT_TRUE(inBayUnwon) << "the car was in the bay before the level was won";
    ASSERT_EQ(career.level().result(), LevelResult::Won);
    EXPECT_TRUE(career.game.RunUntil([&] { return window.activeSelf(); }, 0.5));
    EXPECT_EQ(career.car().enginePower, 0.0f);
    EXPECT_TRUE(career.game.Object("/Career/Level1/Finish")->activeSelf());
}

// The second level starts among the cones' trigger spheres: they are neither touches nor ground.
TEST(CareerLevels, TriggerSpheresAreNeitherTouchesNorGroundForTheWheels) {
    Career career(1);
    career.game.RunSeconds(1.5);
    const Vec3 car = career.car().transform().position();
    int around = 0;
    for (auto* obstacle : career.game.scene().FindObjectsOfType<Kelvaro::Game::CollidableObject>()) {
        const float radius = Kelvaro::Game::CollidableObject::SphereRadius * obstacle->transform().lossyScale().x;
        around += glm::length(obstacle->transform().position() - car) < radius ? 1 : 0;
    }
    EXPECT_GE(around, 2) << "the car stands inside obstacles' spheres";
    EXPECT_EQ(career.level().touches(), 0);
    for (int i = 0; i < 4; ++i) {
        const platform::physics::WheelState wheel = career.car().Wheel(i);
        EXPECT_TRUE(wheel.onGround) << i;
        EXPECT_LT(std::abs(wheel.contactPoint.y), 0.05f) << "on the road, not on a sphere: wheel " << i;
    }
}

// No straight line gets a car past a slalom: every lane of a car's width down the road meets a
// cone, a barrier or a parked car before the bay (the parked cars that line the road start beside
// the spawn point, so the pavements cannot be reached either).
TEST(CareerLevels, SlalomsCannotBeSkippedByDrivingStraight) {
    for (const int index : {2, 4, 8, 9}) {
        SCOPED_TRACE("level " + std::to_string(index + 1));
        Career career(index);
        ParkingLogic& level = career.level();
        const platform::Transform& frame = level.transform();
        const auto& world = career.game.engine().subsystem<platform::PhysicsSystem>()->world();
        const float from = frame.InverseTransformPoint(career.car().transform().position()).z + 2.5f;
        const float to = frame.InverseTransformPoint(level.bay->transform().position()).z - 4.0f;
        for (float x = -7.0f; x <= 7.0f; x += 0.1f) {
            bool blocked = false;
            for (const float side : {-0.86f, 0.0f, 0.86f}) {
                const Vec3 start = frame.TransformPoint({x + side, 0.4f, from});
                const Vec3 end = frame.TransformPoint({x + side, 0.4f, to});
                blocked |= world.Raycast(start, end).has_value();
            }
            EXPECT_TRUE(blocked) << "a straight lane at x = " << x;
        }
    }
}

// The whole-career tool as a player's record: its preference file, dumped by the game, holds
// every level completed with its stars and time, and the dollars the wins paid.
TEST(CareerLevels, TheCareerToolLeavesEveryLevelCompletedInTheStore) {
    test::TempDir dir;
    const std::string prefs = (dir / "career.db").string();
    const test::ProcessResult career = test::RunProgram(
        std::string(KELVARO_TOOLS_DIR) + "/career_autopilot", {"--assets", test::AssetsDir().string(), "--prefs", prefs});
    ASSERT_EQ(career.status, 0) << career.out << career.err;
    EXPECT_THAT(career.out, ::testing::HasSubstr("level 10: won"));
    const test::ProcessResult dump = test::RunGame({"--headless", "--frames", "1", "--prefs", prefs, "--dump-prefs"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_THAT(dump.out, ::testing::HasSubstr("Completed" + n + "\tint\t1\n"));
        EXPECT_THAT(dump.out, ::testing::ContainsRegex("Star" + n + "\tint\t[23]\n"));
        EXPECT_THAT(dump.out, ::testing::ContainsRegex("Seconds" + n + "\tfloat\t[0-9]"));
    }
    EXPECT_THAT(dump.out, ::testing::Not(::testing::HasSubstr("Dollars\tint\t2000\n"))) << "the wins paid";
}

}  // namespace

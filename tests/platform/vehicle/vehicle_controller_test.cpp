// The template's car on the test track: driving, braking, steering, its wheels and its engine.
#include <gtest/gtest.h>

#include "test_track.h"

namespace {

using platform::Vec3;
using platform::vehicle::VehicleController;
using namespace test::track;

// The track without its level, so that nothing ends the drive.
struct OpenTrack {
    OpenTrack() {
        game.Object("/Level0")->SetActive(false);
        game.RunSeconds(0.5);  // settle on the springs
    }
    test::HeadlessGame game{TrackSetup()};
    VehicleController& car = Car(game);
    platform::Transform& body = car.transform();
};

platform::Transform& Wheel(OpenTrack& track, const char* name) {
    return track.game.Object(std::string("/TestCar/") + name)->transform();
}

Vec3 LocalOf(OpenTrack& track, const char* wheel) {
    return track.body.InverseTransformPoint(Wheel(track, wheel).position());
}

TEST(VehicleController, ThrottleDrivesForwardAndTheHandbrakeStopsIt) {
    OpenTrack track;
    ASSERT_EQ(VehicleController::FindFirst(track.game.scene()), &track.car);
    // Standing on its springs, the car and its wheels are where the template shows them.
    EXPECT_NEAR(track.body.position().y, 0.0f, 0.03f);
    const Vec3 frontLeft = LocalOf(track, "FrontLeft");
    EXPECT_NEAR(frontLeft.x, -0.73f, 0.01f);
    EXPECT_NEAR(frontLeft.y, 0.3f, 0.03f);
    EXPECT_NEAR(frontLeft.z, 1.25f, 0.01f);

    Drive(track.game, 3.0f, 1.0f);
    EXPECT_NEAR(track.car.SpeedKmh(), 30.0f, 4.0f) << "rest to 30 km/h in about 3 s";
    EXPECT_GT(track.body.position().z, 8.0f);
    EXPECT_NEAR(track.body.position().x, 0.0f, 0.1f);
    const Vec3 rearRight = LocalOf(track, "RearRight");
    EXPECT_NEAR(rearRight.x, 0.73f, 0.01f) << "the wheels go with the car";
    EXPECT_NEAR(rearRight.z, -1.2f, 0.01f);

    Drive(track.game, 3.0f, 0.0f, 0.0f, true);
    EXPECT_NEAR(track.car.SpeedKmh(), 0.0f, 0.2f);
    EXPECT_TRUE(track.car.rigidbody()->IsSleeping());

    // With the engine cut, full throttle does nothing; the brakes still would.
    track.car.enginePower = 0.0f;
    Drive(track.game, 2.0f, 1.0f);
    EXPECT_NEAR(track.car.SpeedKmh(), 0.0f, 0.2f);

    track.car.SetEnabled(false);
    EXPECT_EQ(VehicleController::FindFirst(track.game.scene()), nullptr);
}

TEST(VehicleController, SteeringTurnsBothWaysAndTurnsTheFrontWheels) {
    for (const float steering : {1.0f, -1.0f}) {
        SCOPED_TRACE(steering);
        OpenTrack track;
        Drive(track.game, 0.5f, 0.6f, steering);
        // A front wheel's axle turns with the steering, a rear wheel's stays across the car.
        const auto axle = [&](const char* wheel) {
            return glm::inverse(track.body.rotation()) * Wheel(track, wheel).right();
        };
        EXPECT_LT(axle("FrontLeft").z * steering, -0.2f);
        EXPECT_NEAR(axle("RearLeft").z, 0.0f, 1e-3f);
        Drive(track.game, 2.5f, 0.6f, steering);
        EXPECT_GT(Heading(track.body) * steering, 30.0f);
        EXPECT_GT(track.body.up().y, 0.99f) << "no leaning over at parking speeds";
    }
}

TEST(VehicleController, TheWheelsRollTheWayTheCarGoes) {
    OpenTrack track;
    const platform::Transform& wheel = Wheel(track, "RearLeft");
    // A quarter of a turn forward (0.47 m of a 0.3 m wheel) takes the top toward the front.
    track.car.Move(0.3f, 0.0f, false);
    const float start = track.body.position().z;
    track.game.RunUntil([&] { return track.body.position().z > start + 0.3f; });
    const Vec3 up = glm::inverse(track.body.rotation()) * wheel.up();
    EXPECT_GT(up.z, 0.5f);
}

TEST(VehicleController, SameInputsGiveTheSamePoses) {
    const auto run = [] {
        OpenTrack track;
        Drive(track.game, 2.0f, 1.0f, 0.7f);
        Drive(track.game, 1.0f, -1.0f, -0.3f);
        Drive(track.game, 1.0f, 0.0f, 0.0f, true);
        return std::pair{track.body.position(), track.body.rotation()};
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

}  // namespace

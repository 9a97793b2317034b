/*
 * Drives simulated cars through a PhysicsWorld and checks how they accelerate, steer, brake, tip
 * over, meet triggers and are destroyed. A test sets the driver's input, advances the world by its
 * fixed step and reads back speed, position or wheel state, so durations are counted in simulated
 * steps and not in wall time. Scenes are built afresh for each test or case, so no motion carries
 * over. Forward is +Z, right is +X, and speed is signed, with reverse below zero.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "physics_test_scene.h"
#include "platform/physics/physics.h"

namespace platform::physics {
namespace {

using test_scene::CarScene;
using test_scene::Heading;
using test_scene::UpY;

// Holds the car near a speed with the throttle alone, as a player feathering the pedal would.
float Cruise(const PhysicsWorld& world, VehicleId car, float kmh) { return world.SpeedKmh(car) < kmh ? 1.0f : 0.0f; }

void Step(CarScene& scene, float throttle, float steering, bool handbrake = false) {
    scene.world.SetInput(scene.car, throttle, steering, handbrake);
    scene.world.Advance(scene.world.FixedStep());
}

// Steps until the speed crosses `kmh` going up; returns the seconds it took.
float SecondsToReach(CarScene& scene, float kmh) {
    // The cap of 1000 steps ends the loop for a car that cannot reach the speed; the result is
    // then 1000 fixed steps, not a failure. Several tests ignore the result and call this just to
    // get up to speed.
    int steps = 0;
    for (; scene.world.SpeedKmh(scene.car) < kmh && steps < 1000; ++steps) Step(scene, 1.0f, 0.0f);
    return static_cast<float>(steps) * scene.world.FixedStep();
}

TEST(Vehicle, ReachesThirtyFromRestInAboutThreeSeconds) {
    for (Drive drive : {Drive::Rear, Drive::All}) {
        SCOPED_TRACE(static_cast<int>(drive));
        CarScene scene;
        // CarScene comes with a car already. A chassis carries one vehicle at a time, so the old
        // one is destroyed before the Drive::All one is created on the same chassis.
        if (drive == Drive::All) {
            VehicleDesc desc = test_scene::CarOn(scene.chassis);
            desc.drive = drive;
            scene.world.DestroyVehicle(scene.car);
            scene.car = scene.world.CreateVehicle(desc);
        }
        const float seconds = SecondsToReach(scene, 30.0f);
        EXPECT_GE(seconds, 2.0f);
        EXPECT_LE(seconds, 4.0f);
    }
}

TEST(Vehicle, FullLockAtLowSpeedDrawsASmallCarsTurningCircle) {
    CarScene scene;
    // Kerb to kerb: the circle of the outer front wheel, measured over the laps after settling in.
    glm::vec3 low{1e9f};
    glm::vec3 high{-1e9f};
    float lowestUp = 1.0f;
    for (int step = 0; step < 1500; ++step) {
        // Positive steering turns right, which makes the front left wheel the outer one. The
        // throttle is 0.4 below 8 km/h and 0 from there on, which holds a low, nearly steady
        // speed.
        Step(scene, 0.4f * Cruise(scene.world, scene.car, 8.0f), 1.0f);
        lowestUp = std::min(lowestUp, UpY(scene.world, scene.chassis));
        // Steps 0 to 499 let the car settle onto its circle; the remaining 1000 are measured. The
        // tilt is tracked before this line, so it covers the settling too.
        if (step < 500) continue;
        const WheelState outer = scene.world.Wheel(scene.car, kFrontLeft);
        ASSERT_TRUE(outer.onGround);
        low = glm::min(low, outer.contactPoint);
        high = glm::max(high, outer.contactPoint);
    }
    // A full circle spans its diameter along both axes, so the two extents are averaged: 10.2 m in
    // x and 10.6 m in z give 10.4 m.
    const float diameter = (high.x - low.x + high.z - low.z) / 2.0f;
    EXPECT_GE(diameter, 9.0f);
    EXPECT_LE(diameter, 12.0f);
    EXPECT_GT(lowestUp, 0.95f);
}

TEST(Vehicle, HandbrakeStopsFromThirtyWithinAFewMetres) {
    CarScene scene;
    SecondsToReach(scene, 30.0f);
    const glm::vec3 start = scene.world.Position(scene.chassis);
    for (int steps = 0; scene.world.SpeedKmh(scene.car) > 0.1f; ++steps) {
        ASSERT_LT(steps, 250);
        Step(scene, 0.0f, 0.0f, true);
    }
    EXPECT_LT(glm::length(scene.world.Position(scene.chassis) - start), 6.0f);
    EXPECT_NEAR(Heading(scene.world, scene.chassis), 0.0f, 0.05f);
}

// Released at 30 km/h the car comes to rest in a parking bay's overshoot, not a street away, and
// the opposite throttle stops it far sooner; a car twice as heavy coasts as far.
TEST(Vehicle, LetGoAtThirtyItRollsToRestWithinTwentyFiveMetresAndBrakingStopsItSooner) {
    struct Case {
        float mass;
        float throttle;
        float fromMetres;
        float toMetres;
    };
    // The coasting and braking ranges do not overlap (15 to 25 m against 2 to 7 m), so passing
    // them also proves that braking stops the car sooner, without comparing two runs.
    for (const Case c : {Case{1000.0f, 0.0f, 15.0f, 25.0f}, Case{2000.0f, 0.0f, 15.0f, 25.0f},
                         Case{1000.0f, -1.0f, 2.0f, 7.0f}}) {
        SCOPED_TRACE(testing::Message() << c.mass << " kg, throttle " << c.throttle);
        PhysicsWorld world;
        world.CreateBody(test_scene::GroundDesc());
        BodyDesc chassis = SmallCarChassis({0.0f, 0.6f, 0.0f});
        chassis.mass = c.mass;
        VehicleDesc desc = test_scene::CarOn(world.CreateBody(chassis));
        // Engine force and suspension limit grow with the mass: 1000 kg leaves them alone and 2000
        // kg doubles both, so the force per kilogram stays the same.
        desc.engineForce *= c.mass / 1000.0f;
        desc.wheel.maxSuspensionForce *= c.mass / 1000.0f;
        const VehicleId car = world.CreateVehicle(desc);
        world.SetInput(car, 1.0f, 0.0f, false);
        for (int steps = 0; world.SpeedKmh(car) < 30.0f; ++steps) {
            ASSERT_LT(steps, 500);
            world.Advance(world.FixedStep());
        }
        const glm::vec3 start = world.Position(desc.chassis);
        world.SetInput(car, c.throttle, 0.0f, false);
        for (int steps = 0; world.SpeedKmh(car) > 0.1f; ++steps) {
            ASSERT_LT(steps, 1000);
            world.Advance(world.FixedStep());
        }
        const float metres = glm::length(world.Position(desc.chassis) - start);
        EXPECT_GE(metres, c.fromMetres);
        EXPECT_LE(metres, c.toMetres);
        // With -1 still applied the braked car would go on into reverse, so the pedal is released
        // before checking that it stays put.
        world.SetInput(car, 0.0f, 0.0f, false);
        test_scene::RunFor(world, 2.0f);
        EXPECT_LT(std::abs(world.SpeedKmh(car)), 0.1f) << "it stays at rest";
    }
}

TEST(Vehicle, SteeringRightTurnsTowardPlusXAndLeftTowardMinusX) {
    for (float steering : {1.0f, -1.0f}) {
        SCOPED_TRACE(steering);
        CarScene scene;
        for (int step = 0; step < 50; ++step) Step(scene, 0.5f, steering);
        // The front wheels show the lock, the rear ones stay straight; a wheel's axle (its +X) does
        // not turn as it rolls, so its heading is axle x up.
        const glm::quat chassis = scene.world.Rotation(scene.chassis);
        // Chassis up and right in world space. For a car that has not turned, axle +X crossed with
        // up +Y gives +Z, which is forward.
        const glm::vec3 up = chassis * glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 right = chassis * glm::vec3(1.0f, 0.0f, 0.0f);
        const auto wheelHeading = [&](int wheel) {
            return glm::cross(scene.world.Wheel(scene.car, wheel).rotation * glm::vec3(1.0f, 0.0f, 0.0f), up);
        };
        // The dot product with the chassis right is the sine of the steering angle, so 0.3 asks
        // for more than about 17 degrees. Multiplying by the steering sign lets one bound serve
        // both directions: -0.4 at steering -1 becomes 0.4.
        EXPECT_GT(steering * glm::dot(wheelHeading(kFrontRight), right), 0.3f);
        EXPECT_NEAR(glm::dot(wheelHeading(kRearRight), right), 0.0f, 1e-3);
        for (int step = 0; step < 50; ++step) Step(scene, 0.5f, steering);
        EXPECT_GT(steering * Heading(scene.world, scene.chassis), 0.5f);
        EXPECT_GT(steering * scene.world.Position(scene.chassis).x, 1.0f);
    }
}

// The angle between a front wheel's heading (its axle x the chassis up) and the chassis heading.
float FrontWheelAngle(const CarScene& scene) {
    const glm::quat chassis = scene.world.Rotation(scene.chassis);
    const glm::vec3 axle = scene.world.Wheel(scene.car, kFrontLeft).rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 heading = glm::cross(axle, chassis * glm::vec3(0.0f, 1.0f, 0.0f));
    // Rounding can push the dot product of two parallel unit vectors just past 1, where acos gives
    // NaN; hence the clamp. The angle has no sign, so left and right lock read alike.
    return std::acos(std::clamp(glm::dot(heading, chassis * glm::vec3(0.0f, 0.0f, 1.0f)), -1.0f, 1.0f));
}

TEST(Vehicle, FullLockNarrowsWithSpeed) {
    // The expected angles come from a default VehicleDesc, which ties this test to CarScene
    // building its car with those same steering values.
    const VehicleDesc tuning;
    CarScene scene;
    Step(scene, 0.0f, 1.0f);
    EXPECT_NEAR(FrontWheelAngle(scene), tuning.maxSteeringAngle, 0.01f);
    SecondsToReach(scene, 30.0f);
    for (int step = 0; step < 1500 && scene.world.SpeedKmh(scene.car) < tuning.topSpeedKmh - 1.0f; ++step) {
        Step(scene, 1.0f, 0.0f);
    }
    Step(scene, 1.0f, 1.0f);
    EXPECT_NEAR(FrontWheelAngle(scene), tuning.maxSteeringAngle * tuning.steeringAtTopSpeed, 0.02f);
}

TEST(Vehicle, StaysUprightOnFlatGroundAtFullLock) {
    for (float kmh : {10.0f, 20.0f, 30.0f}) {
        SCOPED_TRACE(kmh);
        CarScene scene;
        float lowestUp = 1.0f;
        for (int step = 0; step < 500; ++step) {
            Step(scene, Cruise(scene.world, scene.car, kmh), step > 100 ? 1.0f : 0.0f);
            lowestUp = std::min(lowestUp, UpY(scene.world, scene.chassis));
        }
        EXPECT_GT(lowestUp, 0.95f);
    }
}

// A wedge under the left wheels only, rising along +Z from the road to `height` over 3 m.
BodyDesc SideRamp(float height) {
    // Six corners: at x = -2.5 and x = -0.2, a toe on the road at z = 20 and a foot and a top at z
    // = 23. A car driving along x = 0 keeps its right wheels off it. Over the 3 m run a height of
    // 1.2 is a slope of about 22 degrees, and 0.6 about 11.
    ConvexHullShape wedge;
    for (float x : {-2.5f, -0.2f}) {
        wedge.points.push_back({x, 0.0f, 20.0f});
        wedge.points.push_back({x, 0.0f, 23.0f});
        wedge.points.push_back({x, height, 23.0f});
    }
    BodyDesc desc;
    desc.shapes = {{wedge}};
    return desc;
}

TEST(Vehicle, ASteepSideRampTipsTheCarOverAndAGentleOneDoesNot) {
    struct Case {
        float rampHeight;
        bool tips;
    };
    for (const Case c : {Case{1.2f, true}, Case{0.6f, false}}) {
        SCOPED_TRACE(c.rampHeight);
        CarScene scene;
        scene.world.CreateBody(SideRamp(c.rampHeight));
        for (int step = 0; step < 600; ++step) Step(scene, Cruise(scene.world, scene.car, 25.0f), 0.0f);
        // A car that stopped before the ramp would stay upright and let the gentle case pass for
        // the wrong reason.
        ASSERT_GT(scene.world.Position(scene.chassis).z, 20.0f);  // it got there
        EXPECT_EQ(UpY(scene.world, scene.chassis) < 0.5f, c.tips);
    }
}

TEST(Vehicle, OppositeThrottleBrakesFirstThenReversesUpToItsLimit) {
    CarScene scene;
    SecondsToReach(scene, 30.0f);
    float last = scene.world.SpeedKmh(scene.car);
    int braking = 0;
    for (; scene.world.SpeedKmh(scene.car) > 0.0f; ++braking) {
        ASSERT_LT(braking, 250);
        Step(scene, -1.0f, 0.0f);
        EXPECT_LE(scene.world.SpeedKmh(scene.car), last);
        last = scene.world.SpeedKmh(scene.car);
    }
    EXPECT_GT(braking, 10);  // not a sudden flip into reverse
    for (int step = 0; step < 500; ++step) Step(scene, -1.0f, 0.0f);
    EXPECT_LT(scene.world.SpeedKmh(scene.car), -15.0f);
    EXPECT_GT(scene.world.SpeedKmh(scene.car), -VehicleDesc{}.reverseTopSpeedKmh - 1.0f);
    EXPECT_GT(glm::dot(scene.world.LinearVelocity(scene.chassis), glm::vec3(0.0f, 0.0f, -1.0f)), 0.0f);

    for (int step = 0; step < 1500; ++step) Step(scene, 1.0f, 0.0f);
    EXPECT_GT(scene.world.SpeedKmh(scene.car), VehicleDesc{}.topSpeedKmh - 3.0f);
    EXPECT_LT(scene.world.SpeedKmh(scene.car), VehicleDesc{}.topSpeedKmh + 1.0f);
}

TEST(Vehicle, NoEnginePowerNoDrive) {
    PhysicsWorld world;
    world.CreateBody(test_scene::GroundDesc());
    VehicleDesc desc = test_scene::CarOn(world.CreateBody(SmallCarChassis({0.0f, 0.6f, 0.0f})));
    // The engine force keeps its value from CarOn, so this shows that force alone, with no power
    // behind it, does not move the car.
    desc.enginePower = 0.0f;
    const VehicleId car = world.CreateVehicle(desc);
    world.SetInput(car, 1.0f, 0.0f, false);
    for (int step = 0; step < 200; ++step) world.Advance(world.FixedStep());
    EXPECT_NEAR(world.SpeedKmh(car), 0.0f, 0.05f);
}

TEST(Vehicle, WheelRaysLookThroughATriggerOnTheRoad) {
    // A parking bay: a trigger box from the road up to 1 m, around the whole car.
    CarScene plain;
    // The two scenes get the same input and differ just in the trigger, so a difference in ride
    // height comes from the trigger.
    CarScene overTrigger;
    BodyDesc bay;
    bay.shapes = {{BoxShape{{2.0f, 0.5f, 3.0f}}}};
    bay.position = {0.0f, 0.5f, 0.0f};
    bay.trigger = true;
    bay.mask = layer::Car;
    const BodyId trigger = overTrigger.world.CreateBody(bay);
    plain.Drive(1.0f, 0.0f, 0.0f);
    overTrigger.Drive(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(overTrigger.world.Position(overTrigger.chassis).y, plain.world.Position(plain.chassis).y, 1e-4);
    for (int wheel = 0; wheel < kWheelCount; ++wheel) {
        EXPECT_TRUE(overTrigger.world.Wheel(overTrigger.car, wheel).onGround);
        EXPECT_NEAR(overTrigger.world.Wheel(overTrigger.car, wheel).contactPoint.y, 0.0f, 1e-3);
    }
    const std::vector<ContactEvent> events = overTrigger.world.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ContactKind::TriggerEnter);
    EXPECT_EQ(events[0].a, trigger);
    EXPECT_EQ(events[0].b, overTrigger.chassis);
}

TEST(Vehicle, ALargeTriggerAddedWhileDrivingTellsTheCarLeavingIt) {
    CarScene scene;
    for (int step = 0; step < 25; ++step) Step(scene, 1.0f, 0.0f);
    // The zone is centred on the moving car, so the car is inside from the moment the trigger
    // exists and does not cross the boundary inwards; one enter event is expected all the same.
    const glm::vec3 centre = scene.world.Position(scene.chassis);
    BodyDesc zone;
    zone.shapes = {{SphereShape{100.0f}}};
    zone.position = centre;
    zone.trigger = true;
    zone.mask = layer::Car;
    const BodyId trigger = scene.world.CreateBody(zone);

    int enters = 0;
    int exits = 0;
    float distanceAtExit = 0;
    for (int step = 0; step < 1500 && glm::length(scene.world.Position(scene.chassis) - centre) < 110.0f; ++step) {
        Step(scene, 1.0f, 0.0f);
        for (const ContactEvent& e : scene.world.TakeEvents()) {
            ASSERT_EQ(e.a, trigger);
            ASSERT_EQ(e.b, scene.chassis);
            if (e.kind == ContactKind::TriggerEnter) ++enters;
            if (e.kind == ContactKind::TriggerExit) {
                ++exits;
                distanceAtExit = glm::length(scene.world.Position(scene.chassis) - centre);
            }
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    // The chassis has length, so its rear still overlaps the sphere when its centre passes 100 m;
    // the exit has to come within 4 m after that.
    EXPECT_GT(distanceAtExit, 100.0f);
    EXPECT_LT(distanceAtExit, 104.0f);
}

TEST(Vehicle, GoesWithItsChassis) {
    CarScene scene;
    // Destroying the body takes the vehicle with it. The stale id is then dead: SetInput throws on
    // it, while DestroyVehicle accepts it.
    scene.world.DestroyBody(scene.chassis);
    EXPECT_FALSE(scene.world.IsAlive(scene.car));
    EXPECT_THROW(scene.world.SetInput(scene.car, 1.0f, 0.0f, false), std::invalid_argument);
    scene.world.DestroyVehicle(scene.car);  // ignored

    // Without its vehicle a chassis is a plain body again: it may carry a new one.
    CarScene other;
    other.world.DestroyVehicle(other.car);
    EXPECT_TRUE(other.world.IsAlive(other.chassis));
    other.world.Advance(other.world.FixedStep());
    EXPECT_NO_THROW(other.world.CreateVehicle(test_scene::CarOn(other.chassis)));
    EXPECT_THROW(other.world.CreateVehicle(test_scene::CarOn(other.chassis)), std::invalid_argument);
}

}  // namespace
}  // namespace platform::physics

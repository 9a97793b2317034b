#pragma once
// The car: a raycast vehicle on a chassis body. The defaults below are a small hatchback tuned for
// parking, on the chassis SmallCarChassis() builds; the figures are what the vehicle tests measure.
//   - 1000 kg; a 1.7 x 0.6 x 3.9 m body box with a cabin box on top, both shifted up so that the
//     centre of mass rides 0.48 m above the road, about at the wheel centres: no rolling over on
//     flat ground at full lock (checked up to 30 km/h), while a 1.2 m wedge under one side at
//     25 km/h puts the car on its side;
//   - 2.45 m wheelbase, 1.46 m track, 0.3 m wheels on 0.3 m of suspension with 0.2 m of travel;
//   - springs of 20 per kg (about 1.4 Hz, 12 cm of sag) at roughly half of critical damping;
//   - tyre grip 1.6; roll influence 0.1, so cornering forces hardly lean the body;
//   - 2800 N of rear drive: rest to 30 km/h in 3.0 s; 50 km/h forward and 20 km/h reverse at most;
//   - 35 degrees of full lock: an 11 m turning circle kerb to kerb at walking pace; the lock
//     shrinks to 37.5% of that at top speed so the car stays drivable;
//   - the handbrake stops it from 30 km/h in about 4.3 m, opposite throttle from 20 km/h in about
//     2.1 m; let go at 30 km/h it rolls to a stop in about 17 m (from 8 km/h in about 2 m) and
//     holds on slopes.
#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

#include "platform/physics/physics_types.h"

namespace platform::physics {

enum class Drive : std::uint8_t { Rear, All };

// Wheel order everywhere: front left, front right, rear left, rear right (left is -X).
inline constexpr int kFrontLeft = 0;
inline constexpr int kFrontRight = 1;
inline constexpr int kRearLeft = 2;
inline constexpr int kRearRight = 3;
inline constexpr int kWheelCount = 4;

// What the four wheels share.
struct WheelDesc {
    float radius = 0.3f;
    float suspensionRestLength = 0.3f;    // from the connection point down to the wheel centre
    float suspensionTravel = 0.2f;        // how far the spring may compress or extend from rest
    float stiffness = 20.0f;              // spring force per metre and per kilogram of chassis
    float dampingCompression = 2.0f;      // per kilogram of chassis, while the spring shortens
    float dampingRelaxation = 2.5f;       // per kilogram of chassis, while it lengthens
    float friction = 1.6f;                // tyre grip: the largest force per unit of load
    float rollInfluence = 0.1f;           // 1: cornering forces act at the contact; 0: at the centre of mass
    float maxSuspensionForce = 20000.0f;  // newtons per wheel
};

struct VehicleDesc {
    BodyId chassis;
    // Connection points in the chassis frame (its origin is the centre of mass), in wheel order.
    std::array<glm::vec3, kWheelCount> wheelPositions{{
        {-0.73f, 0.0f, 1.25f},
        {0.73f, 0.0f, 1.25f},
        {-0.73f, 0.0f, -1.2f},
        {0.73f, 0.0f, -1.2f},
    }};
    WheelDesc wheel;
    Drive drive = Drive::Rear;
    float engineForce = 2800.0f;       // newtons at full throttle, shared by the driven wheels
    float enginePower = 1.0f;          // scales the drive; 0 means no drive at all
    float brakeForce = 2000.0f;        // newtons per wheel at full opposite throttle
    float handbrakeForce = 4000.0f;    // newtons per rear wheel
    // With no throttle the car slows as a real one in gear does, whatever its mass: the tyres'
    // rolling resistance (m/s², enough to hold it on a gentle slope) and the engine's braking, a
    // deceleration growing with speed (per second: m/s² for each m/s). Released at 30 km/h it
    // stops in about 17 m (22 m from letting go of a key, whose axis eases out), from walking pace
    // in a metre or two.
    float rollingResistance = 0.6f;
    float engineBraking = 0.3f;
    float topSpeedKmh = 50.0f;
    float reverseTopSpeedKmh = 20.0f;
    float reverseBelowKmh = 3.0f;       // opposite throttle brakes above this speed, drives below it
    float maxSteeringAngle = 0.61f;     // radians at full lock while standing (35 degrees)
    float steeringAtTopSpeed = 0.375f;  // share of the full lock left at top speed
};

// A wheel as the renderer shows it: steered and rolled; and where it meets the ground.
struct WheelState {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 contactPoint{0.0f};  // meaningful only while onGround
    bool onGround = false;
};

// The chassis body the VehicleDesc defaults are tuned for, on layer::Car.
BodyDesc SmallCarChassis(glm::vec3 position, glm::quat rotation = glm::quat{1.0f, 0.0f, 0.0f, 0.0f});

}  // namespace platform::physics

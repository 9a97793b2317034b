#pragma once
// Small scenes shared by the physics tests: a flat ground and a car standing on it.
#include <cmath>

#include "platform/physics/physics.h"

namespace platform::physics::test_scene {

// A wide static slab whose top face is the plane y = 0.
inline BodyDesc GroundDesc() {
    BodyDesc desc;
    desc.shapes = {{BoxShape{{500.0f, 0.5f, 500.0f}}, {0.0f, -0.5f, 0.0f}}};
    desc.userId = 1;
    return desc;
}

inline BodyDesc BoxDesc(glm::vec3 position, glm::vec3 halfExtents, float mass) {
    BodyDesc desc;
    desc.shapes = {{BoxShape{halfExtents}}};
    desc.position = position;
    desc.mass = mass;
    return desc;
}

inline float Heading(const PhysicsWorld& world, BodyId body) {
    const glm::vec3 forward = world.Rotation(body) * glm::vec3(0.0f, 0.0f, 1.0f);
    return std::atan2(forward.x, forward.z);  // 0 along +Z, growing toward +X (turning right)
}

inline float UpY(const PhysicsWorld& world, BodyId body) {
    return (world.Rotation(body) * glm::vec3(0.0f, 1.0f, 0.0f)).y;
}

// Runs whole fixed steps for about `seconds`.
inline void RunFor(PhysicsWorld& world, float seconds) {
    for (long step = std::lround(seconds / world.FixedStep()); step > 0; --step) world.Advance(world.FixedStep());
}

inline VehicleDesc CarOn(BodyId chassis) {
    VehicleDesc desc;
    desc.chassis = chassis;
    return desc;
}

// The small car standing on flat ground, settled on its springs.
struct CarScene {
    CarScene()
        : ground(world.CreateBody(GroundDesc())),
          chassis(world.CreateBody(SmallCarChassis({0.0f, 0.6f, 0.0f}))),
          car(world.CreateVehicle(CarOn(chassis))) {
        Drive(1.0f, 0.0f, 0.0f);
    }

    void Drive(float seconds, float throttle, float steering, bool handbrake = false) {
        world.SetInput(car, throttle, steering, handbrake);
        RunFor(world, seconds);
    }

    PhysicsWorld world;
    BodyId ground;
    BodyId chassis;
    VehicleId car;
};

}  // namespace platform::physics::test_scene

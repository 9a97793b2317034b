#pragma once
// Small scenes shared by the physics tests: a flat ground and a car standing on it.
#include <cmath>

#include "platform/physics/physics.h"

namespace platform::physics::testing {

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

inline VehicleDesc CarOn(BodyId chassis) {
    VehicleDesc desc;
    desc.chassis = chassis;
    return desc;
}

// The small car standing on flat ground, settled on its springs.
struct CarScene {
    explicit CarScene(glm::vec3 start = {0.0f, 0.6f, 0.0f}, glm::quat rotation = {1.0f, 0.0f, 0.0f, 0.0f})
        : ground(world.CreateBody(GroundDesc())), chassis(world.CreateBody(SmallCarChassis(start, rotation))),
          car(world.CreateVehicle(CarOn(chassis))) {
        Drive(1.0f, 0.0f, 0.0f);
    }

    int Steps(float seconds) const { return static_cast<int>(std::lround(seconds / world.FixedStep())); }

    void Drive(float seconds, float throttle, float steering, bool handbrake = false) {
        world.SetInput(car, throttle, steering, handbrake);
        for (int i = Steps(seconds); i > 0; --i) world.Advance(world.FixedStep());
    }

    PhysicsWorld world;
    BodyId ground;
    BodyId chassis;
    VehicleId car;
};

}  // namespace platform::physics::testing

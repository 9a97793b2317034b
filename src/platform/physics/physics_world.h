#pragma once
// A Bullet dynamics world stepped at a fixed rate from the frame loop, with bodies, triggers,
// contact events, raycasts and raycast cars. Same inputs, same results: bit-identical from run to run.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/physics_types.h"
#include "platform/physics/vehicle_desc.h"

namespace platform::physics {

struct WorldSettings {
    float fixedStep = 1.0f / 50.0f;
    int maxStepsPerAdvance = 8;  // a long hitch drops time rather than spiralling
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
};

// Calls with a handle that names nothing throw std::invalid_argument, except the Destroy calls,
// which ignore it. Bodies and vehicles created between steps join the next step like any other.
class PhysicsWorld {
public:
    explicit PhysicsWorld(const WorldSettings& settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    PhysicsWorld(PhysicsWorld&&) noexcept;  // a moved-from world may only be destroyed or assigned
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;

    // Adds the frame's time and runs the whole fixed steps it completes; returns how many ran.
    // Negative, infinite and NaN frame times add nothing.
    int Advance(float frameSeconds);
    // How far the time left over is into the next step, 0..1, to blend the last two poses.
    float InterpolationAlpha() const;
    float FixedStep() const;
    std::uint64_t StepCount() const;

    BodyId CreateBody(const BodyDesc& desc);
    // Wakes what overlaps it, so that what rested on it falls.
    void DestroyBody(BodyId id);
    bool IsAlive(BodyId id) const;
    std::uint64_t UserId(BodyId id) const;

    glm::vec3 Position(BodyId id) const;
    glm::quat Rotation(BodyId id) const;
    glm::vec3 LinearVelocity(BodyId id) const;
    glm::vec3 AngularVelocity(BodyId id) const;
    // A kinematic body moved this way carries the velocity of the move into the next step.
    void SetPosition(BodyId id, glm::vec3 position);
    void SetRotation(BodyId id, glm::quat rotation);
    void SetLinearVelocity(BodyId id, glm::vec3 velocity);
    // From the next step on the two bodies pass through each other; a contact between them ends.
    void IgnoreCollisions(BodyId a, BodyId b);
    void SetAngularVelocity(BodyId id, glm::vec3 velocity);
    // Sets the pose and clears every velocity, the kinematic one too.
    void Teleport(BodyId id, glm::vec3 position, glm::quat rotation);
    // Asleep, or slower than 5 cm/s and 0.05 rad/s.
    bool IsAtRest(BodyId id) const;
    // A force acts through every step of the next Advance (call it each frame for a steady push);
    // an impulse changes the velocity at once.
    void ApplyForce(BodyId id, glm::vec3 force);
    void ApplyForce(BodyId id, glm::vec3 force, glm::vec3 worldPoint);
    void ApplyImpulse(BodyId id, glm::vec3 impulse);
    void ApplyImpulse(BodyId id, glm::vec3 impulse, glm::vec3 worldPoint);

    // The nearest body on a layer the mask names; triggers only when the mask has layer::Trigger.
    std::optional<RayHit> Raycast(glm::vec3 from, glm::vec3 to, LayerMask mask = layer::Solid) const;

    // The events of the steps run since the last call, in step order.
    std::vector<ContactEvent> TakeEvents();

    // A car on a dynamic chassis body; destroying the chassis destroys the car with it.
    VehicleId CreateVehicle(const VehicleDesc& desc);
    void DestroyVehicle(VehicleId id);
    bool IsAlive(VehicleId id) const;
    // throttle -1..1 (below 0 brakes while rolling forward, then reverses), steering -1..1 (above 0
    // turns right, toward +X); used from the next step on.
    void SetInput(VehicleId id, float throttle, float steering, bool handbrake);
    // Scales the drive from the next step on, like VehicleDesc::enginePower; brakes are not affected.
    void SetEnginePower(VehicleId id, float power);
    // Along the car's heading; negative while reversing.
    float SpeedKmh(VehicleId id) const;
    WheelState Wheel(VehicleId id, int wheelIndex) const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform::physics

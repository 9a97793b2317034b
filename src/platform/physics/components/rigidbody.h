#pragma once
// Rigidbody: makes its object's solid colliders (and those of its children that have no
// Rigidbody of their own) one moving body.
//
//   {"type": "Rigidbody", "mass": 1000, "centerOfMass": [0, 0.48, 0]}
//
// A dynamic body writes its pose to the object's Transform after every physics step; code that
// moves the Transform of a dynamic body teleports it and stops it. A kinematic body follows its
// Transform and pushes what it meets. A Rigidbody needs at least one solid collider to move.
// mass, isKinematic and centerOfMass are read when the body is built (see collider.h).
#include "platform/physics/physics_types.h"
#include "platform/runtime/registry.h"

namespace platform {

class PhysicsSystem;

class Rigidbody : public Component {
public:
    static constexpr std::string_view TypeName = "Rigidbody";
    static void Reflect(TypeBuilder<Rigidbody>& type);

    float mass = 1.0f;  // kilograms
    bool isKinematic = false;
    float drag = 0.0f;  // per second: a drag force of mass * drag * speed against the motion
    // In the object's frame: the body turns about this point. A car keeps it low, about at its
    // wheel centres, so that it does not roll over in turns.
    Vec3 centerOfMass{0.0f};

    // World metres per second, and radians per second about the world axes.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& velocity);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& velocity);
    // Asleep, or slower than 5 cm/s and 0.05 rad/s; a body not built yet is at rest.
    bool IsSleeping() const;
    // Newtons through the centre of mass, for the next physics step.
    void AddForce(const Vec3& force);
    // This body and `other` pass through each other from now on (a knocked prop and the car).
    void IgnoreCollisionsWith(const Rigidbody& other);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    // Its body if built; none before the first step after it was enabled.
    physics::BodyId Built() const;

    PhysicsSystem* _system = nullptr;
    std::uint64_t _body = 0;  // key of its body; 0 while it has none
    // Velocities given before the body exists, handed to it when it is built.
    Vec3 _velocity{0.0f};
    Vec3 _angularVelocity{0.0f};
};

}  // namespace platform

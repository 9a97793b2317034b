/*
 * Gives an object's physics body its component face: reads and writes go to the live body once the
 * physics system has built one, and to stored velocities until then. Enabling looks up the system
 * and registers with it, disabling undoes both, and the calls in between work through that one
 * pointer.
 */
#include "platform/physics/components/rigidbody.h"

#include "platform/physics/components/physics_system.h"
#include "platform/runtime/engine.h"

namespace platform {

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& type) {
    type.Field("mass", &Rigidbody::mass, 0.001f, 1e6f)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("drag", &Rigidbody::drag)
        .Field("centerOfMass", &Rigidbody::centerOfMass);
}

// An empty id tests false, so a true result also proves that _system is set; the velocity methods
// and IsSleeping rely on this when they dereference it unchecked.
physics::BodyId Rigidbody::Built() const { return _system ? _system->Built(*this) : physics::BodyId{}; }

Vec3 Rigidbody::velocity() const {
    const physics::BodyId body = Built();
    return body ? _system->world().LinearVelocity(body) : _velocity;
}

void Rigidbody::SetVelocity(const Vec3& velocity) {
    const physics::BodyId body = Built();
    if (body) _system->world().SetLinearVelocity(body, velocity);
    else _velocity = velocity;
}

Vec3 Rigidbody::angularVelocity() const {
    const physics::BodyId body = Built();
    return body ? _system->world().AngularVelocity(body) : _angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& velocity) {
    const physics::BodyId body = Built();
    if (body) _system->world().SetAngularVelocity(body, velocity);
    else _angularVelocity = velocity;
}

bool Rigidbody::IsSleeping() const {
    const physics::BodyId body = Built();
    return !body || _system->world().IsAtRest(body);
}

void Rigidbody::AddForce(const Vec3& force) {
    // Without a system the force is dropped, not kept for later as velocities are.
    if (_system) _system->AddForce(*this, force);
}

void Rigidbody::IgnoreCollisionsWith(const Rigidbody& other) {
    if (_system) _system->IgnoreCollisions(*this, other);
}

void Rigidbody::OnEnable() {
    _system = engine().subsystem<PhysicsSystem>();
    if (_system) _system->Add(*this);
}

void Rigidbody::OnDisable() {
    if (_system) _system->Remove(*this);
    // Cleared last, since Remove needs it; from here on Built gives an empty id.
    _system = nullptr;
}

}  // namespace platform

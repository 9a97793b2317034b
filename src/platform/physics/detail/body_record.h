#pragma once
// One body of the world: its Bullet shapes and rigid body, owned and registered for its lifetime.
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/physics_types.h"

namespace platform::physics::detail {

// The shapes of a body; a compound refers to its parts and a mesh shape to its triangle data,
// so members are declared in the order they may be torn down in reverse.
struct BodyShape {
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    std::unique_ptr<btCompoundShape> compound;

    btCollisionShape& Root() { return compound ? *compound : *parts.front(); }
};

// Throws std::invalid_argument for a description Bullet cannot simulate.
BodyShape BuildShape(const BodyDesc& desc);

class BodyRecord {
public:
    // Adds the body to the world; its user index is the body's slot.
    BodyRecord(btDiscreteDynamicsWorld& world, const BodyDesc& desc, BodyId id);
    ~BodyRecord();
    BodyRecord(BodyRecord&&) noexcept = default;
    BodyRecord& operator=(BodyRecord&&) = delete;

    btRigidBody& Body() { return *_body; }
    const btRigidBody& Body() const { return *_body; }
    std::uint64_t UserId() const { return _userId; }
    bool IsTrigger() const { return _trigger; }
    bool IsDynamic() const { return !_body->isStaticOrKinematicObject(); }

    VehicleId vehicle;  // the car riding on this body, if any
    // Velocities at the start of the step, for the approach speed of new contacts.
    btVector3 stepStartLinear{0, 0, 0};
    btVector3 stepStartAngular{0, 0, 0};

private:
    BodyShape _shape;
    std::unique_ptr<btRigidBody> _body;
    btDiscreteDynamicsWorld* _world;
    std::uint64_t _userId;
    bool _trigger;
};

}  // namespace platform::physics::detail

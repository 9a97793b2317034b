#pragma once
// Physics for scene objects: the components scene data puts bodies with, and the subsystem that
// runs them in a PhysicsWorld (platform/physics/physics.h).
//   - Rigidbody (rigidbody.h);
//   - colliders: BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, on their base
//     Collider, and the Collision components hear of (collider.h);
//   - PhysicsSystem, the frame loop's physics step and contact notifications (physics_system.h).
#include "platform/physics/components/collider.h"
#include "platform/physics/components/physics_system.h"
#include "platform/physics/components/rigidbody.h"

namespace platform {

// Under their plain names: "Rigidbody", "BoxCollider", ...
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace platform

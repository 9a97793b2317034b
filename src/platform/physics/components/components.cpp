#include "platform/physics/components/components.h"

namespace platform {

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Add<Collider>();  // first: the colliders inherit its fields
    registry.Add<BoxCollider>();
    registry.Add<SphereCollider>();
    registry.Add<CapsuleCollider>();
    registry.Add<MeshCollider>();
    registry.Add<Rigidbody>();
}

}  // namespace platform

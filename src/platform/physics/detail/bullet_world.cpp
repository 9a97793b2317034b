#include "platform/physics/detail/bullet_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/detail/bullet_math.h"

namespace platform::physics::detail {

bool LayerPairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    if ((GroupOf(*proxy0) & MaskOf(*proxy1)) == 0 || (GroupOf(*proxy1) & MaskOf(*proxy0)) == 0) return false;
    const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    return !(object0->isStaticObject() && object1->isStaticObject());
}

LayerRayCallback::LayerRayCallback(const btVector3& from, const btVector3& to, LayerMask mask,
                                   const btCollisionObject* ignore)
    : ClosestRayResultCallback(from, to), _mask(mask), _ignore(ignore) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
}

bool LayerRayCallback::needsCollision(btBroadphaseProxy* proxy) const {
    return proxy->m_clientObject != _ignore && (GroupOf(*proxy) & _mask) != 0;
}

BulletWorld::BulletWorld(glm::vec3 gravity) {
    _world.getPairCache()->setOverlapFilterCallback(&_filter);
    _world.setGravity(ToBt(gravity));
    // Bounds of bodies that sleep or never move stay as they are; a body moved by hand gets
    // its bounds refreshed where it is placed.
    _world.setForceUpdateAllAabbs(false);
}

}  // namespace platform::physics::detail

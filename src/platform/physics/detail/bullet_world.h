#pragma once
// The Bullet objects behind one PhysicsWorld, in the order they must be built and torn down.
#include <btBulletDynamicsCommon.h>
#include <glm/vec3.hpp>

#include "platform/physics/physics_types.h"

namespace platform::physics::detail {

inline LayerMask GroupOf(const btBroadphaseProxy& proxy) {
    return static_cast<LayerMask>(proxy.m_collisionFilterGroup);
}
inline LayerMask MaskOf(const btBroadphaseProxy& proxy) { return static_cast<LayerMask>(proxy.m_collisionFilterMask); }

// Pairs need both layers to agree, and two static bodies never pair: nothing could change between
// them, and with hundreds of props the broadphase would fill with such pairs.
class LayerPairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// Closest hit on the layers a mask names, looking past one object (a car's own chassis). Queries
// are one-sided: the target's own mask does not matter.
class LayerRayCallback final : public btCollisionWorld::ClosestRayResultCallback {
public:
    LayerRayCallback(const btVector3& from, const btVector3& to, LayerMask mask, const btCollisionObject* ignore);
    bool needsCollision(btBroadphaseProxy* proxy) const override;

private:
    LayerMask _mask;
    const btCollisionObject* _ignore;
};

class BulletWorld {
public:
    explicit BulletWorld(glm::vec3 gravity);
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btDiscreteDynamicsWorld& World() { return _world; }
    btCollisionDispatcher& Dispatcher() { return _dispatcher; }

private:
    btDefaultCollisionConfiguration _configuration;
    btCollisionDispatcher _dispatcher{&_configuration};
    btDbvtBroadphase _broadphase;
    btSequentialImpulseConstraintSolver _solver;
    LayerPairFilter _filter;
    btDiscreteDynamicsWorld _world{&_dispatcher, &_broadphase, &_solver, &_configuration};
};

}  // namespace platform::physics::detail

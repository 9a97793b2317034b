#pragma once
// The Bullet objects behind one PhysicsWorld, in the order they must be built and torn down.
#include <vector>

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
    // `fixedOnly` looks through bodies that the physics moves (loose props), seeing only static
    // and kinematic ones.
    LayerRayCallback(const btVector3& from, const btVector3& to, LayerMask mask, const btCollisionObject* ignore,
                     bool fixedOnly = false);
    bool needsCollision(btBroadphaseProxy* proxy) const override;

private:
    LayerMask _mask;
    const btCollisionObject* _ignore;
    bool _fixedOnly;
};

// A sphere trigger and a box (or a body of boxes) it overlaps, found without a contact manifold.
struct SensorOverlap {
    const btCollisionObject* sensor;
    const btCollisionObject* other;
    btVector3 point;  // the box's point nearest the sphere's centre
};

// The default dispatcher, except that a sphere trigger against boxes is an exact closest-point
// test of its own. Bullet would run its general convex solver twice a step for every box of a
// car in every sphere around it; a street of obstacles with wide trigger spheres made that the
// largest part of a step.
class SensorDispatcher final : public btCollisionDispatcher {
public:
    explicit SensorDispatcher(btCollisionConfiguration* configuration);
    // The overlaps of the last collision pass; cleared at the start of each.
    const std::vector<SensorOverlap>& sensorOverlaps() const { return _overlaps; }
    void ClearSensorOverlaps() { _overlaps.clear(); }

private:
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
    std::vector<SensorOverlap> _overlaps;
};

// Bullet's world, except that its walks over every object each step (kinematic state, bounds,
// simulation islands) visit only the objects that are not static. A city holds thousands of
// static colliders that never change: visiting each of them four times a step was most of what
// a step cost beyond the car. Static bodies sleep from the moment they are added and nothing
// wakes them (only a forced activation would, and we never force one), so what Bullet would do
// to them each step changes nothing; the others are visited in Bullet's own order, so every
// step comes out exactly as Bullet's would.
class MovingBodiesWorld final : public btDiscreteDynamicsWorld {
public:
    MovingBodiesWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                      btCollisionConfiguration* configuration);
    MovingBodiesWorld(const MovingBodiesWorld&) = delete;
    MovingBodiesWorld& operator=(const MovingBodiesWorld&) = delete;

    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;
    void updateAabbs() override;

    // Places in getCollisionObjectArray() of the objects that are not static, in increasing order.
    const std::vector<int>& Moving();

protected:
    void saveKinematicState(btScalar timeStep) override;

private:
    std::vector<int> _moving;
    bool _movingStale = true;  // objects were added or removed since _moving was listed
};

class BulletWorld {
public:
    explicit BulletWorld(glm::vec3 gravity);
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    MovingBodiesWorld& World() { return _world; }
    SensorDispatcher& Dispatcher() { return _dispatcher; }

private:
    static btDefaultCollisionConstructionInfo PoolSizes();
    btDefaultCollisionConfiguration _configuration{PoolSizes()};
    SensorDispatcher _dispatcher{&_configuration};
    btDbvtBroadphase _broadphase;
    btSequentialImpulseConstraintSolver _solver;
    LayerPairFilter _filter;
    MovingBodiesWorld _world{&_dispatcher, &_broadphase, &_solver, &_configuration};
};

}  // namespace platform::physics::detail

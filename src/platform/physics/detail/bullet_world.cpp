/*
 * Adapts Bullet's collision world to scenes with many static colliders and wide sphere triggers.
 * Layer checks decide which pairs the broadphase keeps and which objects a ray may hit. Kept pairs
 * reach a near callback that settles sphere triggers against boxes itself and passes the rest to
 * Bullet. The step's walks over objects go through one cached list of non-static indices, which
 * the bounds, kinematic and island passes share. Adding or removing an object marks that list
 * stale, and the next walk rebuilds it.
 */
#include "platform/physics/detail/bullet_world.h"

#include <optional>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/detail/bullet_math.h"

namespace platform::physics::detail {

bool LayerPairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    // Each side's mask must name the other's group. With group 1 and mask 2 against group 2 and
    // mask 2, the first test passes but 2 & 1 is 0, so the pair is dropped.
    if ((GroupOf(*proxy0) & MaskOf(*proxy1)) == 0 || (GroupOf(*proxy1) & MaskOf(*proxy0)) == 0) return false;
    const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    // Kinematic bodies do not count as static here, so a kinematic body still pairs with a static
    // one.
    return !(object0->isStaticObject() && object1->isStaticObject());
}

LayerRayCallback::LayerRayCallback(const btVector3& from, const btVector3& to, LayerMask mask,
                                   const btCollisionObject* ignore, bool fixedOnly)
    : ClosestRayResultCallback(from, to), _mask(mask), _ignore(ignore), _fixedOnly(fixedOnly) {
    // Rays against convex shapes then use Bullet's GJK cast instead of its default sub-simplex
    // one; the or keeps flags that are already set.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
}

bool LayerRayCallback::needsCollision(btBroadphaseProxy* proxy) const {
    // Replaces the base class's test, so the target's mask is not consulted. The ignored object is
    // matched by address, and a null one excludes nothing.
    if (proxy->m_clientObject == _ignore || (GroupOf(*proxy) & _mask) == 0) return false;
    if (!_fixedOnly) return true;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object->isStaticOrKinematicObject();
}

namespace {

bool IsSensor(const btCollisionObject& object) {
    return (object.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// The point of the box nearest `centre` when it lies within `radius`, else nothing.
std::optional<btVector3> BoxWithin(const btBoxShape& box, const btTransform& placed, const btVector3& centre,
                                   btScalar radius) {
    // In the box's own frame the box is axis-aligned, so clamping each coordinate gives the
    // nearest point. For half extents of 1 and a centre at (3, 0, 0) that is (1, 0, 0), at
    // distance 2: a radius of 2 just touches and counts, 1.9 does not. A centre inside the box
    // clamps to itself, at distance 0.
    const btVector3 local = placed.invXform(centre);
    // Bullet stores box extents shrunk by the collision margin; this call adds it back, giving the
    // full size.
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btVector3 nearest(btClamped(local.x(), -half.x(), half.x()), btClamped(local.y(), -half.y(), half.y()),
                            btClamped(local.z(), -half.z(), half.z()));
    if ((local - nearest).length2() > radius * radius) return std::nullopt;
    return placed(nearest);
}

// Whether the sphere trigger `sensor` overlaps `other`, when `other` is a box or a body of boxes;
// nothing when the test does not apply, so that Bullet decides.
std::optional<std::optional<btVector3>> SphereAgainstBoxes(const btCollisionObject& sensor,
                                                           const btCollisionObject& other) {
    const btCollisionShape* shape = other.getCollisionShape();
    // Two triggers are left to Bullet, as is a trigger that is not a sphere.
    if (!IsSensor(sensor) || IsSensor(other) || sensor.getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE)
        return std::nullopt;
    const btVector3 centre = sensor.getWorldTransform().getOrigin();
    const btScalar radius = static_cast<const btSphereShape*>(sensor.getCollisionShape())->getRadius();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
        return BoxWithin(*static_cast<const btBoxShape*>(shape), other.getWorldTransform(), centre, radius);
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return std::nullopt;
    const auto& compound = *static_cast<const btCompoundShape*>(shape);
    // All parts are checked before any is tested: one part that is not a box hands the whole body
    // to Bullet, so a pair is never settled half here and half there.
    for (int i = 0; i < compound.getNumChildShapes(); ++i)
        if (compound.getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return std::nullopt;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
        const btTransform placed = other.getWorldTransform() * compound.getChildTransform(i);
        // The first overlapping part in child order wins, even if a later one lies nearer, so a
        // pair yields at most one overlap.
        if (auto point = BoxWithin(*static_cast<const btBoxShape*>(compound.getChildShape(i)), placed, centre, radius))
            return point;
    }
    // The outer optional is filled and the inner one empty: the test applied and found no overlap.
    // Returning nullopt instead would send the pair on to Bullet.
    return std::optional<btVector3>{};
}

}  // namespace

SensorDispatcher::SensorDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {
    setNearCallback(&SensorDispatcher::NearCallback);
}

void SensorDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                    const btDispatcherInfo& info) {
    auto& self = static_cast<SensorDispatcher&>(dispatcher);
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Pairs that Bullet would skip, such as two sleeping bodies, must not report an overlap
    // either; they fall through to the default callback, which makes the same check.
    if (dispatcher.needsCollision(a, b)) {
        auto found = SphereAgainstBoxes(*a, *b);
        const bool aIsSensor = found.has_value();
        // Either object of a pair may be the trigger, so the second order is tried when the first
        // does not apply.
        if (!found) found = SphereAgainstBoxes(*b, *a);
        if (found) {
            if (*found) self._overlaps.push_back({aIsSensor ? a : b, aIsSensor ? b : a, **found});
            // Returns on a miss too. The default callback is not reached, so no contact manifold
            // arises for this pair, and the overlap list is the only record of a hit.
            return;
        }
    }
    defaultNearCallback(pair, dispatcher, info);
}

namespace {

// Bullet's island bookkeeping over the moving objects only. Bullet gives every static object
// island tag -1, companion -2 and hit fraction 1 each step; they keep those from the first step
// on, since only moving bodies' are ever changed.
class MovingIslands final : public btSimulationIslandManager {
public:
    explicit MovingIslands(MovingBodiesWorld& world) : _world(&world) {}

    // Numbers the dynamic bodies 0, 1, 2 and so on without gaps, because the tag is the body's
    // element in the union-find, which is sized to their count. With objects static, dynamic,
    // kinematic, dynamic, the list is 1, 2, 3 and the bodies at 1 and 3 get tags 0 and 1.
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        const btCollisionObjectArray& objects = world->getCollisionObjectArray();
        int index = 0;
        for (const int i : _world->Moving()) {
            btCollisionObject* object = objects[i];
            if (!object->isStaticOrKinematicObject()) object->setIslandTag(index++);
            object->setCompanionId(-1);
            object->setHitFraction(1.0f);
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    void storeIslandActivationState(btCollisionWorld* world) override {
        const btCollisionObjectArray& objects = world->getCollisionObjectArray();
        int index = 0;
        for (const int i : _world->Moving()) {
            btCollisionObject* object = objects[i];
            if (!object->isStaticOrKinematicObject()) {
                // Counts the bodies in the same order as updateActivationState, so index is again
                // this body's element; the list must not change between the two passes.
                object->setIslandTag(getUnionFind().find(index));
                // Bullet later uses m_sz to find the body in the world's object array, so it takes
                // the place i there, not the running index: 1 and 3 in the example above, not 0
                // and 1.
                getUnionFind().getElement(index).m_sz = i;
                object->setCompanionId(-1);
                ++index;
            } else {
                object->setIslandTag(-1);
                object->setCompanionId(-2);
            }
        }
    }

private:
    MovingBodiesWorld* _world;
};

}  // namespace

MovingBodiesWorld::MovingBodiesWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                     btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration) {
    // The world frees its island manager as it allocated it.
    m_islandManager->~btSimulationIslandManager();
    // The base destructor will destroy and free the replacement the same way, so it must come from
    // btAlignedAlloc too.
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(MovingIslands), 16)) MovingIslands(*this);
}

void MovingBodiesWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    _movingStale = true;
}

// Bullet fills the gap with the last object of the array, so a removal can also change the index
// of an object that stays.
void MovingBodiesWorld::removeCollisionObject(btCollisionObject* object) {
    btDiscreteDynamicsWorld::removeCollisionObject(object);
    _movingStale = true;
}

void MovingBodiesWorld::addRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::addRigidBody(body);
    _movingStale = true;
}

void MovingBodiesWorld::addRigidBody(btRigidBody* body, int group, int mask) {
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    _movingStale = true;
}

// Bullet's own version takes the body out through a base-class call that does not reach
// removeCollisionObject above, so the list must be marked stale here as well.
void MovingBodiesWorld::removeRigidBody(btRigidBody* body) {
    btDiscreteDynamicsWorld::removeRigidBody(body);
    _movingStale = true;
}

// Rebuilds the list only after a change. Whether an object is static is read at that moment, so a
// body that changes between static and moving must be removed and added again to be listed
// rightly. Callers must not add or remove objects while they loop over the result.
const std::vector<int>& MovingBodiesWorld::Moving() {
    if (_movingStale) {
        _moving.clear();
        for (int i = 0; i < m_collisionObjects.size(); ++i)
            if (!m_collisionObjects[i]->isStaticObject()) _moving.push_back(i);
        _movingStale = false;
    }
    return _moving;
}

void MovingBodiesWorld::updateAabbs() {
    // A forced update covers static objects too, which the list leaves out, so Bullet's full walk
    // does it.
    if (m_forceUpdateAllAabbs) return btDiscreteDynamicsWorld::updateAabbs();
    for (const int i : Moving())
        if (m_collisionObjects[i]->isActive()) updateSingleAabb(m_collisionObjects[i]);
}

void MovingBodiesWorld::saveKinematicState(btScalar timeStep) {
    for (const int i : Moving()) {
        btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
        // Bullet derives a kinematic body's velocity from how far its pose moved during timeStep,
        // which lets contacts feel its motion. upcast gives null for objects that are not rigid
        // bodies.
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
            body->saveKinematicState(timeStep);
    }
}

// Bullet's default pools hold 4,096 contact manifolds and as many pair algorithms, about 4 MiB
// written through at start; our scenes touch a few dozen pairs at once at most. Past the pool
// Bullet takes memory from the heap, so a busier scene still works.
btDefaultCollisionConstructionInfo BulletWorld::PoolSizes() {
    // Static because it runs in the initializer of _configuration, the first member, before the
    // rest of the object exists.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

BulletWorld::BulletWorld(glm::vec3 gravity) {
    // The pair cache keeps this pointer, so the filter is a member declared before the world and
    // outlives it. It is set before a body can be added, so every pair passes through it.
    _world.getPairCache()->setOverlapFilterCallback(&_filter);
    _world.setGravity(ToBt(gravity));
    // Bounds of bodies that sleep or never move stay as they are; a body moved by hand gets
    // its bounds refreshed where it is placed.
    _world.setForceUpdateAllAabbs(false);
}

}  // namespace platform::physics::detail

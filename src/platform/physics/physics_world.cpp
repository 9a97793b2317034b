/*
 * Drives a Bullet world from the frame loop and turns the caller's handles into Bullet objects.
 * Setters and impulses act on a body at once, while forces wait in a queue. Advance cuts frame
 * time into fixed steps; each step applies the queued forces, runs Bullet and adds contact changes
 * to the list that TakeEvents empties. A body's Bullet user index is its slot in the body map,
 * which leads ray hits back to a handle. Several records name one body by id, so DestroyBody
 * clears them before the body goes.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/physics/detail/body_record.h"
#include "platform/physics/detail/bullet_math.h"
#include "platform/physics/detail/bullet_world.h"
#include "platform/physics/detail/car.h"
#include "platform/physics/detail/contact_tracker.h"
#include "platform/physics/detail/slot_map.h"

namespace platform::physics {

using detail::BodyRecord;
using detail::Car;
using detail::ToBt;
using detail::ToGlm;

namespace {

constexpr btScalar kRestLinearSpeed = 0.05f;
constexpr btScalar kRestAngularSpeed = 0.05f;

// A force held until the next Advance. It names its body by id, so if the body is destroyed first
// the lookup in Step finds nothing and the force is skipped. The arm is fixed when the force is
// given and does not follow the body from step to step.
struct PendingForce {
    BodyId body;
    btVector3 force;
    btVector3 arm;  // from the centre of mass, world axes
};

// Wakes what overlaps a new body, so a body added next to sleeping ones (a trigger around a parked
// car) meets them in its first step like bodies that were there from the start.
class WakeOverlapping final : public btBroadphaseAabbCallback {
public:
    bool process(const btBroadphaseProxy* proxy) override {
        // Without the force flag, activate() leaves static and kinematic objects as they are, so
        // the callback may be handed anything the broadphase finds.
        static_cast<btCollisionObject*>(proxy->m_clientObject)->activate();
        return true;
    }
};

}  // namespace

struct PhysicsWorld::Impl {
    explicit Impl(const WorldSettings& s) : settings(s), bullet(s.gravity) {}

    BodyRecord& Body(BodyId id) {
        BodyRecord* record = bodies.Find(id);
        if (record == nullptr) throw std::invalid_argument("physics: no such body");
        return *record;
    }
    const BodyRecord& Body(BodyId id) const { return const_cast<Impl&>(*this).Body(id); }
    Car& Vehicle(VehicleId id) {
        Car* car = vehicles.Find(id);
        if (car == nullptr) throw std::invalid_argument("physics: no such vehicle");
        return *car;
    }
    const Car& Vehicle(VehicleId id) const { return const_cast<Impl&>(*this).Vehicle(id); }

    // Moves a body; a static one also needs its bounds refreshed, Bullet only does that for moving ones.
    void Place(btRigidBody& body, const btTransform& transform) {
        body.setWorldTransform(transform);
        // Bullet gets a kinematic body's velocity from the gap between its interpolation transform
        // and its new pose, so that transform must stay at the last step's pose here. A move of
        // 0.1 m before a step of 0.02 s then pushes others at 5 m/s. For other bodies the two
        // poses are kept equal.
        if (!body.isKinematicObject()) body.setInterpolationWorldTransform(transform);
        body.activate();
        bullet.World().updateSingleAabb(&body);
    }

    // Runs one fixed step. Cars and queued forces must act before Bullet runs, and contacts are
    // compared after it, when the step's touching pairs are known.
    void Step() {
        vehicles.ForEach([](Car& car) { car.BeforeStep(); });
        for (const PendingForce& pending : forces) {
            if (BodyRecord* record = bodies.Find(pending.body)) {
                // Bullet clears applied forces at the end of each step, so the queue is applied
                // again in every step of an Advance: three steps, three applications.
                record->Body().applyForce(pending.force, pending.arm);
                record->Body().activate();
            }
        }
        btAlignedObjectArray<btRigidBody*>& moving = bullet.World().getNonStaticRigidBodies();
        for (int i = 0; i < moving.size(); ++i) {
            BodyRecord& record = bodies.AtIndex(static_cast<std::uint32_t>(moving[i]->getUserIndex()));
            // Taken before Bullet runs because the solver changes velocities on impact; afterwards
            // the speed at which two bodies met is gone.
            record.stepStartLinear = moving[i]->getLinearVelocity();
            record.stepStartAngular = moving[i]->getAngularVelocity();
        }
        // One Bullet step of exactly our length: the accumulator is ours.
        bullet.Dispatcher().ClearSensorOverlaps();
        bullet.World().stepSimulation(settings.fixedStep, 0, settings.fixedStep);
        vehicles.ForEach([](Car& car) { car.AfterStep(); });
        contacts.Update(bullet.Dispatcher(), bodies, events);
        ++stepCount;
    }

    WorldSettings settings;
    // Members are destroyed in reverse order, so this order matters: cars go before the chassis
    // bodies they were built on, and bodies before the Bullet world.
    detail::BulletWorld bullet;
    detail::BodyMap bodies;
    detail::SlotMap<Car, VehicleId> vehicles;
    detail::ContactTracker contacts;
    std::vector<ContactEvent> events;
    // Pairs told to pass through each other. Bullet keeps the other body's address: a body
    // destroyed must leave its partners' lists, or a new body at that address would be ignored.
    std::vector<std::pair<BodyId, BodyId>> ignored;
    std::vector<PendingForce> forces;
    double accumulated = 0;
    std::uint64_t stepCount = 0;
};

PhysicsWorld::PhysicsWorld(const WorldSettings& settings) : _impl(std::make_unique<Impl>(settings)) {
    // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, and so is NaN
    // <= 0.
    if (!(settings.fixedStep > 0) || settings.maxStepsPerAdvance < 1) {
        throw std::invalid_argument("physics: the fixed step and the step cap must be positive");
    }
}

// Defaulted here rather than in the header because the unique_ptr needs the complete Impl to
// delete it.
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

// With a step of 0.02 s, a frame of 0.05 s runs two steps and carries about 0.01 s over to the
// next call.
int PhysicsWorld::Advance(float frameSeconds) {
    const double step = _impl->settings.fixedStep;
    if (std::isfinite(frameSeconds) && frameSeconds > 0) _impl->accumulated += frameSeconds;
    int steps = 0;
    while (_impl->accumulated >= step && steps < _impl->settings.maxStepsPerAdvance) {
        _impl->Step();
        _impl->accumulated -= step;
        ++steps;
    }
    // Changes something only when the step cap ended the loop. With a cap of 8, a frame of 0.25 s
    // runs 0.16 s; of the 0.09 s left, four whole steps are dropped and about 0.01 s stays, which
    // keeps InterpolationAlpha below 1.
    _impl->accumulated = std::fmod(_impl->accumulated, step);
    // Cleared even when no step ran, or short frames would pile their forces up. With 0.01 s
    // frames and a 0.02 s step, a push given each frame still acts about once per step.
    _impl->forces.clear();
    return steps;
}

float PhysicsWorld::InterpolationAlpha() const {
    return static_cast<float>(_impl->accumulated / _impl->settings.fixedStep);
}

float PhysicsWorld::FixedStep() const { return _impl->settings.fixedStep; }

std::uint64_t PhysicsWorld::StepCount() const { return _impl->stepCount; }

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    btDiscreteDynamicsWorld& world = _impl->bullet.World();
    const BodyId id = _impl->bodies.Insert([&](BodyId slot) { return BodyRecord(world, desc, slot); });
    btVector3 low;
    btVector3 high;
    _impl->Body(id).Body().getAabb(low, high);
    WakeOverlapping wake;
    world.getBroadphase()->aabbTest(low, high, wake);
    return id;
}

// The car goes first, since DestroyVehicle still needs the chassis record. The body itself is
// erased last: its bounds and address are used by the steps in between.
void PhysicsWorld::DestroyBody(BodyId id) {
    BodyRecord* record = _impl->bodies.Find(id);
    if (record == nullptr) return;
    DestroyVehicle(record->vehicle);
    // What rested on it must fall: Bullet leaves its sleeping neighbours asleep.
    btVector3 low;
    btVector3 high;
    record->Body().getAabb(low, high);
    WakeOverlapping wake;
    _impl->bullet.World().getBroadphase()->aabbTest(low, high, wake);
    _impl->contacts.Forget(id);
    std::erase_if(_impl->ignored, [&](const std::pair<BodyId, BodyId>& pair) {
        if (pair.first != id && pair.second != id) return false;
        if (BodyRecord* other = _impl->bodies.Find(pair.first == id ? pair.second : pair.first))
            other->Body().setIgnoreCollisionCheck(&record->Body(), false);
        return true;
    });
    std::erase_if(_impl->events, [id](const ContactEvent& e) { return e.a == id || e.b == id; });
    _impl->bodies.Erase(id);
}

bool PhysicsWorld::IsAlive(BodyId id) const { return _impl->bodies.Find(id) != nullptr; }

std::uint64_t PhysicsWorld::UserId(BodyId id) const { return _impl->Body(id).UserId(); }

glm::vec3 PhysicsWorld::Position(BodyId id) const {
    return ToGlm(_impl->Body(id).Body().getWorldTransform().getOrigin());
}

glm::quat PhysicsWorld::Rotation(BodyId id) const {
    return ToGlm(_impl->Body(id).Body().getWorldTransform().getRotation());
}

glm::vec3 PhysicsWorld::LinearVelocity(BodyId id) const { return ToGlm(_impl->Body(id).Body().getLinearVelocity()); }

glm::vec3 PhysicsWorld::AngularVelocity(BodyId id) const { return ToGlm(_impl->Body(id).Body().getAngularVelocity()); }

void PhysicsWorld::SetPosition(BodyId id, glm::vec3 position) {
    btRigidBody& body = _impl->Body(id).Body();
    btTransform transform = body.getWorldTransform();
    transform.setOrigin(ToBt(position));
    _impl->Place(body, transform);
}

void PhysicsWorld::SetRotation(BodyId id, glm::quat rotation) {
    btRigidBody& body = _impl->Body(id).Body();
    btTransform transform = body.getWorldTransform();
    transform.setRotation(ToBt(rotation));
    _impl->Place(body, transform);
}

void PhysicsWorld::SetLinearVelocity(BodyId id, glm::vec3 velocity) {
    btRigidBody& body = _impl->Body(id).Body();
    body.setLinearVelocity(ToBt(velocity));
    body.activate();
}

void PhysicsWorld::IgnoreCollisions(BodyId a, BodyId b) {
    btRigidBody& first = _impl->Body(a).Body();
    btRigidBody& second = _impl->Body(b).Body();
    first.setIgnoreCollisionCheck(&second, true);
    second.setIgnoreCollisionCheck(&first, true);
    // Kept so that DestroyBody can find the partner and take the dead body's address off its list.
    _impl->ignored.emplace_back(a, b);
    // The pair's contact points would otherwise stay in its manifold and keep pushing.
    btDiscreteDynamicsWorld& world = _impl->bullet.World();
    if (first.getBroadphaseHandle() && second.getBroadphaseHandle())
        world.getBroadphase()->getOverlappingPairCache()->removeOverlappingPair(
            first.getBroadphaseHandle(), second.getBroadphaseHandle(), world.getDispatcher());
    // Both are woken so that a body asleep on top of the other starts to fall.
    first.activate();
    second.activate();
}

void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 velocity) {
    btRigidBody& body = _impl->Body(id).Body();
    body.setAngularVelocity(ToBt(velocity));
    body.activate();
}

void PhysicsWorld::Teleport(BodyId id, glm::vec3 position, glm::quat rotation) {
    btRigidBody& body = _impl->Body(id).Body();
    const btTransform transform(ToBt(rotation), ToBt(position));
    _impl->Place(body, transform);
    // Place leaves a kinematic body's interpolation transform at the old pose; moving it as well
    // keeps the next step from reading the jump as a huge velocity.
    body.setInterpolationWorldTransform(transform);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.clearForces();
}

bool PhysicsWorld::IsAtRest(BodyId id) const {
    const BodyRecord& record = _impl->Body(id);
    const btRigidBody& body = record.Body();
    if (!body.isActive()) return true;
    // A car's springs push its chassis after Bullet has moved it, so the velocity it keeps after a
    // step holds a push that gravity takes back in the next; the velocity it moved with does not.
    const bool car = static_cast<bool>(record.vehicle);
    // At the default settings one step of gravity adds 9.81 x 0.02, about 0.2 m/s, four times the
    // rest limit, so a parked car judged by its kept velocity could seem to move.
    const btVector3& linear = car ? body.getInterpolationLinearVelocity() : body.getLinearVelocity();
    const btVector3& angular = car ? body.getInterpolationAngularVelocity() : body.getAngularVelocity();
    return linear.length2() < kRestLinearSpeed * kRestLinearSpeed &&
           angular.length2() < kRestAngularSpeed * kRestAngularSpeed;
}

// The body's origin is its centre of mass, so this point gives a zero arm and no spin.
void PhysicsWorld::ApplyForce(BodyId id, glm::vec3 force) { ApplyForce(id, force, Position(id)); }

void PhysicsWorld::ApplyForce(BodyId id, glm::vec3 force, glm::vec3 worldPoint) {
    const btRigidBody& body = _impl->Body(id).Body();
    _impl->forces.push_back({id, ToBt(force), ToBt(worldPoint) - body.getCenterOfMassPosition()});
}

void PhysicsWorld::ApplyImpulse(BodyId id, glm::vec3 impulse) { ApplyImpulse(id, impulse, Position(id)); }

void PhysicsWorld::ApplyImpulse(BodyId id, glm::vec3 impulse, glm::vec3 worldPoint) {
    btRigidBody& body = _impl->Body(id).Body();
    body.applyImpulse(ToBt(impulse), ToBt(worldPoint) - body.getCenterOfMassPosition());
    body.activate();
}

std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 from, glm::vec3 to, LayerMask mask) const {
    const btVector3 start = ToBt(from);
    const btVector3 end = ToBt(to);
    detail::LayerRayCallback ray(start, end, mask, nullptr);
    _impl->bullet.World().rayTest(start, end, ray);
    if (!ray.hasHit()) return std::nullopt;
    const auto index = static_cast<std::uint32_t>(ray.m_collisionObject->getUserIndex());
    // The hit fraction is a share of the whole ray: 0.25 on a 20 m ray is a distance of 5 m.
    return RayHit{_impl->bodies.IdAt(index), _impl->bodies.AtIndex(index).UserId(), ToGlm(ray.m_hitPointWorld),
                  ToGlm(ray.m_hitNormalWorld.normalized()), ray.m_closestHitFraction * (end - start).length()};
}

std::vector<ContactEvent> PhysicsWorld::TakeEvents() { return std::exchange(_impl->events, {}); }

// A chassis carries at most one car. The checks come before the insert, so a refused call leaves
// the world unchanged. The id stored on the chassis lets DestroyBody find the car and tells
// IsAtRest which velocities to read.
VehicleId PhysicsWorld::CreateVehicle(const VehicleDesc& desc) {
    BodyRecord& chassis = _impl->Body(desc.chassis);
    if (!chassis.IsDynamic() || chassis.IsTrigger()) {
        throw std::invalid_argument("physics: a vehicle needs a dynamic, solid chassis");
    }
    if (chassis.vehicle) throw std::invalid_argument("physics: the chassis already carries a vehicle");
    btDiscreteDynamicsWorld& world = _impl->bullet.World();
    const float step = _impl->settings.fixedStep;
    const VehicleId id = _impl->vehicles.Insert([&](VehicleId) { return Car(world, chassis.Body(), desc, step); });
    chassis.vehicle = id;
    return id;
}

void PhysicsWorld::DestroyVehicle(VehicleId id) {
    const Car* car = _impl->vehicles.Find(id);
    if (car == nullptr) return;
    // The chassis must still exist here, as Body throws for a dead id. Only the link is cleared;
    // the chassis stays in the world as an ordinary body.
    _impl->Body(car->Chassis()).vehicle = {};
    _impl->vehicles.Erase(id);
}

bool PhysicsWorld::IsAlive(VehicleId id) const { return _impl->vehicles.Find(id) != nullptr; }

void PhysicsWorld::SetInput(VehicleId id, float throttle, float steering, bool handbrake) {
    _impl->Vehicle(id).SetInput(throttle, steering, handbrake);
}

void PhysicsWorld::SetEnginePower(VehicleId id, float power) { _impl->Vehicle(id).SetEnginePower(power); }

float PhysicsWorld::SpeedKmh(VehicleId id) const { return _impl->Vehicle(id).SpeedKmh(); }

WheelState PhysicsWorld::Wheel(VehicleId id, int wheelIndex) const {
    if (wheelIndex < 0 || wheelIndex >= kWheelCount) throw std::invalid_argument("physics: no such wheel");
    return _impl->Vehicle(id).Wheel(wheelIndex);
}

}  // namespace platform::physics

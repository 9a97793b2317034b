#include "platform/physics/components/physics_system.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/base/log.h"
#include "platform/physics/components/collider.h"
#include "platform/physics/components/rigidbody.h"

namespace platform {
namespace {

// The enabled components of `object`, while it is active and not being destroyed. By index and
// checked at every component: a handler may add components or destroy the object.
template <class F>
void Tell(GameObject& object, const F& f) {
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        if (!object.activeInHierarchy() || object.destroyed()) return;
        Component& c = *object.components()[i];
        if (c.isActiveAndEnabled()) f(c);
    }
}

// One side of a contact: the collider's object, and its Rigidbody's object when that is another.
template <class F>
void TellSide(Collider& collider, Rigidbody* rigidbody, const F& f) {
    Tell(collider.gameObject(), f);
    if (rigidbody && &rigidbody->gameObject() != &collider.gameObject()) Tell(rigidbody->gameObject(), f);
}

bool Destroyed(const Collider& collider, const Rigidbody* rigidbody) {
    return collider.gameObject().destroyed() || (rigidbody && rigidbody->gameObject().destroyed());
}

template <class T>
void PushOnce(std::vector<T*>& list, T* value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

PhysicsSystem::PhysicsSystem(const physics::WorldSettings& settings)
    : _world(settings), _maxSteps(settings.maxStepsPerAdvance) {}

PhysicsSystem::~PhysicsSystem() = default;

// --- registration -----------------------------------------------------------

void PhysicsSystem::Add(Collider& collider) { MarkDirty(collider); }

void PhysicsSystem::Remove(Collider& collider) {
    std::erase(_dirtyColliders, &collider);
    Detach(collider);
}

void PhysicsSystem::Add(Rigidbody& rigidbody) {
    MarkDirty(rigidbody);
    // Colliders below that were static, or rode on a Rigidbody further up, now belong to this one.
    for (Collider* collider : rigidbody.gameObject().GetComponentsInChildren<Collider>())
        if (collider->_system == this) MarkDirty(*collider);
}

void PhysicsSystem::Remove(Rigidbody& rigidbody) {
    std::erase(_dirtyRigidbodies, &rigidbody);
    std::erase_if(_forces, [&](const Force& f) { return f.rigidbody == &rigidbody; });
    if (const Body* body = Find(rigidbody._body)) {
        const std::vector<Collider*> parts = body->colliders;
        DestroyBody(rigidbody._body);
        // Those still enabled become static, or join a Rigidbody further up.
        for (Collider* part : parts)
            if (part->_system == this) MarkDirty(*part);
    }
    for (auto& [key, body] : _bodies)
        if (body.rigidbody == &rigidbody) {
            body.rigidbody = nullptr;
            MarkDirty(*body.colliders.front());
        }
}

void PhysicsSystem::AddForce(Rigidbody& rigidbody, const Vec3& force) {
    // Summed per body: forces wait while no step runs (a paused game) and then act together.
    const auto it =
        std::find_if(_forces.begin(), _forces.end(), [&](const Force& f) { return f.rigidbody == &rigidbody; });
    if (it == _forces.end()) _forces.push_back({&rigidbody, force});
    else it->force += force;
}

void PhysicsSystem::IgnoreCollisions(const Rigidbody& a, const Rigidbody& b) {
    const physics::BodyId first = BodyOf(a);
    const physics::BodyId second = BodyOf(b);
    if (first && second && first != second) _world.IgnoreCollisions(first, second);
}

void PhysicsSystem::MarkDirty(Collider& collider) { PushOnce(_dirtyColliders, &collider); }

void PhysicsSystem::MarkDirty(Rigidbody& rigidbody) { PushOnce(_dirtyRigidbodies, &rigidbody); }

void PhysicsSystem::SceneUnloading(Scene& scene) {
    std::vector<Key> doomed;
    for (const auto& [key, body] : _bodies)
        if (body.scene == &scene) doomed.push_back(key);
    for (Key key : doomed) DestroyBody(key);
    std::erase_if(_synced, [&](const auto& synced) { return synced.first == &scene; });
    std::erase_if(_dirtyColliders, [&](const Collider* c) { return &c->gameObject().scene() == &scene; });
    std::erase_if(_dirtyRigidbodies, [&](const Rigidbody* r) { return &r->gameObject().scene() == &scene; });
    std::erase_if(_forces, [&](const Force& f) { return &f.rigidbody->gameObject().scene() == &scene; });
}

// --- bodies -------------------------------------------------------------------

const PhysicsSystem::Body* PhysicsSystem::Find(Key key) const {
    const auto it = _bodies.find(key);
    return it == _bodies.end() ? nullptr : &it->second;
}

physics::BodyId PhysicsSystem::Built(const Rigidbody& rigidbody) const {
    const Body* body = Find(rigidbody._body);
    return body ? body->id : physics::BodyId{};
}

physics::BodyId PhysicsSystem::BodyOf(const Rigidbody& rigidbody) {
    Flush();
    return Built(rigidbody);
}

PhysicsSystem::Key PhysicsSystem::Insert(physics::BodyDesc desc, Body body) {
    const Key key = _nextKey++;
    desc.userId = key;
    try {
        body.id = _world.CreateBody(desc);
    } catch (const std::invalid_argument& e) {
        body.object->engine().log().Warning(body.object->Path() + ": " + e.what());
        return 0;
    }
    for (Collider* collider : body.colliders) collider->_body = key;
    if (body.compound) body.rigidbody->_body = key;
    if (body.rigidbody) _riders.insert(key);
    else _fixed[&body.object->transform()].push_back(key);
    if (std::none_of(_synced.begin(), _synced.end(), [&](const auto& synced) { return synced.first == body.scene; }))
        _synced.emplace_back(body.scene, body.scene->poseClock());
    _bodies.emplace(key, std::move(body));
    return key;
}

void PhysicsSystem::DestroyBody(Key key) {
    const auto it = _bodies.find(key);
    if (it == _bodies.end()) return;
    const Body& body = it->second;
    _riders.erase(key);
    if (const auto fixed = _fixed.find(&body.object->transform()); fixed != _fixed.end()) {
        std::erase(fixed->second, key);
        if (fixed->second.empty()) _fixed.erase(fixed);
    }
    _world.DestroyBody(body.id);
    for (Collider* collider : body.colliders) collider->_body = 0;
    if (body.compound) body.rigidbody->_body = 0;
    _bodies.erase(it);
}

void PhysicsSystem::Detach(Collider& collider) {
    const auto it = _bodies.find(collider._body);
    if (it == _bodies.end()) return;
    Body& body = it->second;
    if (!body.compound) {
        DestroyBody(it->first);
        return;
    }
    // A compound keeps going without the part until it is rebuilt before the next step.
    std::erase(body.colliders, &collider);
    collider._body = 0;
    Rigidbody& rigidbody = *body.rigidbody;
    if (body.colliders.empty()) DestroyBody(it->first);
    if (rigidbody._system == this) MarkDirty(rigidbody);
}

void PhysicsSystem::BuildOwn(Collider& collider, Rigidbody* rider) {
    GameObject& object = collider.gameObject();
    const Transform& t = object.transform();
    Body body;
    body.scene = &object.scene();
    body.object = &object;
    body.rigidbody = rider;
    body.colliders = {&collider};
    body.position = t.position();
    body.rotation = t.rotation();
    body.poseStamp = t.worldPoseStamp();
    physics::BodyDesc desc;
    desc.shapes = {collider.Shape(t.lossyScale())};
    desc.position = body.position;
    desc.rotation = body.rotation;
    // A trigger on a Rigidbody rides along as a kinematic body, so it meets static ones too.
    desc.kinematic = rider != nullptr;
    desc.trigger = collider.isTrigger;
    desc.friction = collider.friction;
    desc.restitution = collider.bounciness;
    Insert(std::move(desc), std::move(body));
}

void PhysicsSystem::BuildCompound(Rigidbody& rigidbody) {
    GameObject& owner = rigidbody.gameObject();
    const Transform& t = owner.transform();
    Vec3 velocity = rigidbody._velocity;
    Vec3 angular = rigidbody._angularVelocity;
    if (const Body* old = Find(rigidbody._body)) {
        // A rebuilt body keeps moving as it did, unless code has just moved it (a teleport).
        const bool moved = t.position() != old->position || t.rotation() != old->rotation;
        velocity = old->dynamic && !moved ? _world.LinearVelocity(old->id) : Vec3{0.0f};
        angular = old->dynamic && !moved ? _world.AngularVelocity(old->id) : Vec3{0.0f};
        DestroyBody(rigidbody._body);
    }
    Body body;
    body.dynamic = !rigidbody.isKinematic;
    body.compound = true;
    body.scene = &owner.scene();
    body.object = &owner;
    body.rigidbody = &rigidbody;
    body.offset = rigidbody.centerOfMass * t.lossyScale();
    body.position = t.position();
    body.rotation = t.rotation();
    body.poseStamp = t.worldPoseStamp();

    physics::BodyDesc desc;
    desc.position = body.position + body.rotation * body.offset;
    desc.rotation = body.rotation;
    const Quat toBody = glm::inverse(desc.rotation);
    for (Collider* collider : owner.GetComponentsInChildren<Collider>()) {
        if (collider->_system != this || collider->isTrigger || collider->attachedRigidbody() != &rigidbody) continue;
        if (collider->_body != 0) Detach(*collider);  // static until now, or part of a Rigidbody above
        const Transform& ct = collider->transform();
        physics::ShapePart part = collider->Shape(ct.lossyScale());
        part.offset = toBody * (ct.position() + ct.rotation() * part.offset - desc.position);
        part.rotation = toBody * ct.rotation() * part.rotation;
        desc.shapes.push_back(std::move(part));
        body.colliders.push_back(collider);
    }
    if (body.colliders.empty()) return;
    desc.mass = rigidbody.mass;
    desc.kinematic = rigidbody.isKinematic;
    desc.friction = body.colliders.front()->friction;
    desc.restitution = body.colliders.front()->bounciness;
    const bool dynamic = body.dynamic;
    const Key key = Insert(std::move(desc), std::move(body));
    if (key == 0 || !dynamic) return;
    const physics::BodyId id = _bodies.at(key).id;
    _world.SetLinearVelocity(id, velocity);
    _world.SetAngularVelocity(id, angular);
}

void PhysicsSystem::Flush() {
    // Colliders first: a solid one under a Rigidbody sends it to be rebuilt with the others.
    while (!_dirtyColliders.empty() || !_dirtyRigidbodies.empty()) {
        for (Collider* collider : std::exchange(_dirtyColliders, {})) {
            Detach(*collider);
            Rigidbody* rigidbody = collider->attachedRigidbody();
            if (rigidbody && !collider->isTrigger) MarkDirty(*rigidbody);
            else BuildOwn(*collider, rigidbody);
        }
        for (Rigidbody* rigidbody : std::exchange(_dirtyRigidbodies, {})) BuildCompound(*rigidbody);
    }
}

// --- steps ----------------------------------------------------------------------

void PhysicsSystem::Simulate(float gameSeconds) {
    if (std::isfinite(gameSeconds) && gameSeconds > 0.0f) _accumulated += gameSeconds;
    const double step = _world.FixedStep();
    // A long hitch drops time rather than spiralling, as the world itself does.
    for (int steps = 0; _accumulated >= step && steps < _maxSteps; ++steps) {
        Step();
        _accumulated -= step;
    }
    _accumulated = std::fmod(_accumulated, step);
}

void PhysicsSystem::Step() {
    Flush();
    SyncIn();
    for (const Force& f : _forces)
        if (const Body* body = Find(f.rigidbody->_body); body && body->dynamic) _world.ApplyForce(body->id, f.force);
    _forces.clear();
    // One step at a time, so that what components do about one step's contacts counts in the next.
    _world.Advance(_world.FixedStep());
    SyncOut();
    Dispatch(_world.TakeEvents());
}

void PhysicsSystem::SyncIn() {
    for (auto& [scene, stamp] : _synced) {
        scene->ForEachMovedSince(stamp, [&](Transform& t) {
            if (const auto it = _fixed.find(&t); it != _fixed.end())
                for (const Key key : it->second) SyncIn(_bodies.at(key));
        });
        stamp = scene->poseClock();
    }
    for (const Key key : _riders) SyncIn(_bodies.at(key));
}

void PhysicsSystem::SyncIn(Body& body) {
    const Transform& t = body.object->transform();
    // A rider often stands still too: its Transform has not changed since the last exchange.
    const std::uint64_t stamp = t.worldPoseStamp();
    const bool touched = stamp != body.poseStamp;
    body.poseStamp = stamp;
    const Vec3 position = touched ? t.position() : body.position;
    const Quat rotation = touched ? t.rotation() : body.rotation;
    if (position != body.position || rotation != body.rotation) {
        body.position = position;
        body.rotation = rotation;
        const Vec3 origin = position + rotation * body.offset;
        if (body.dynamic) {
            _world.Teleport(body.id, origin, rotation);
        } else {
            _world.SetPosition(body.id, origin);
            _world.SetRotation(body.id, rotation);
        }
    }
    if (!body.rigidbody) return;  // static: never moves by itself
    body.velocityBeforeStep = _world.LinearVelocity(body.id);
    if (body.dynamic && body.rigidbody->drag > 0.0f)
        _world.ApplyForce(body.id, -body.rigidbody->mass * body.rigidbody->drag * body.velocityBeforeStep);
}

void PhysicsSystem::SyncOut() {
    for (const Key key : _riders) {
        Body& body = _bodies.at(key);
        if (!body.dynamic) continue;
        const Quat rotation = _world.Rotation(body.id);
        Transform& t = body.object->transform();
        t.SetPositionAndRotation(_world.Position(body.id) - rotation * body.offset, rotation);
        // Kept as the Transform reads back, so that only a move by code looks like one.
        body.position = t.position();
        body.rotation = t.rotation();
        body.poseStamp = t.worldPoseStamp();
    }
}

void PhysicsSystem::Dispatch(const std::vector<physics::ContactEvent>& events) {
    using physics::ContactKind;
    for (const physics::ContactEvent& e : events) {
        // Copied out: a handler may rebuild or drop bodies, but not free components this frame.
        const Body* a = Find(e.userIdA);
        const Body* b = Find(e.userIdB);
        if (!a || !b) continue;
        Collider& colliderA = *a->colliders.front();
        Collider& colliderB = *b->colliders.front();
        Rigidbody* rigidbodyA = a->rigidbody;
        Rigidbody* rigidbodyB = b->rigidbody;
        GameObject& objectA = *a->object;
        GameObject& objectB = *b->object;
        const Vec3 velocityA = a->velocityBeforeStep;
        const Vec3 velocityB = b->velocityBeforeStep;
        if (Destroyed(colliderA, rigidbodyA) || Destroyed(colliderB, rigidbodyB)) continue;

        switch (e.kind) {
        case ContactKind::TriggerEnter:
        case ContactKind::TriggerExit: {
            // `a` is the trigger. Another trigger on the far side has an event of its own.
            const bool enter = e.kind == ContactKind::TriggerEnter;
            const auto tell = [enter](Collider& other) {
                return [enter, &other](Component& c) { enter ? c.OnTriggerEnter(other) : c.OnTriggerExit(other); };
            };
            TellSide(colliderA, rigidbodyA, tell(colliderB));
            if (!colliderB.isTrigger) TellSide(colliderB, rigidbodyB, tell(colliderA));
            break;
        }
        case ContactKind::CollisionBegin: {
            // Static and kinematic bodies pass through each other: no collision to tell of.
            if (!a->dynamic && !b->dynamic) break;
            const Collision forA{&colliderB, &objectB, rigidbodyB, e.point, e.normal,
                                 velocityB - velocityA, e.impulse};
            const Collision forB{&colliderA, &objectA, rigidbodyA, e.point, -e.normal,
                                 velocityA - velocityB, e.impulse};
            TellSide(colliderA, rigidbodyA, [&](Component& c) { c.OnCollisionEnter(forA); });
            TellSide(colliderB, rigidbodyB, [&](Component& c) { c.OnCollisionEnter(forB); });
            break;
        }
        case ContactKind::CollisionEnd:  // components have no step for it
            break;
        }
    }
}

}  // namespace platform

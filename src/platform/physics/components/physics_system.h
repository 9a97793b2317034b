#pragma once
// The physics subsystem: one PhysicsWorld for the scene objects' colliders and rigidbodies.
//
// Each frame (step 3) it runs the whole fixed steps the frame's game time completes. Before a
// step it builds the bodies of colliders enabled since the last one and puts moved Transforms
// (static, kinematic, teleported) into the world; after it, it writes dynamic poses to their
// Transforms and tells the contacts of that step to the components of both objects:
//   - OnTriggerEnter / OnTriggerExit with the other collider, once per start and end;
//   - OnCollisionEnter with a Collision, once per start.
// Only enabled components of active objects hear them, and nothing is told about an object
// being destroyed. A body disabled or destroyed takes its contacts with it silently.
// Components reach it through engine().subsystem<PhysicsSystem>(); without one they do nothing.
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/runtime/engine.h"

namespace platform {

class Collider;
class Rigidbody;

class PhysicsSystem final : public Subsystem {
public:
    explicit PhysicsSystem(const physics::WorldSettings& settings = {});
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    physics::PhysicsWorld& world() { return _world; }
    const physics::PhysicsWorld& world() const { return _world; }

    void Simulate(float gameSeconds) override;
    void SceneUnloading(Scene& scene) override;

    // The body of a live Rigidbody, built now if it is still waiting for the next step; none
    // when it has no solid collider. Rebuilding a body (a collider joined it) gives a new id.
    physics::BodyId BodyOf(const Rigidbody& rigidbody);

    // Kept up to date by the components' enabled and disabled steps.
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& rigidbody);
    void Remove(Rigidbody& rigidbody);
    void AddForce(Rigidbody& rigidbody, const Vec3& force);
    // The two bodies pass through each other from now on (while neither is rebuilt).
    void IgnoreCollisions(const Rigidbody& a, const Rigidbody& b);

private:
    friend class Rigidbody;
    using Key = std::uint64_t;
    // One body of the world and what it stands for.
    struct Body {
        physics::BodyId id;
        // Dynamic bodies move their object; the others follow their object's Transform.
        bool dynamic = false;
        bool compound = false;  // a Rigidbody's solid colliders (else one collider's own body)
        Scene* scene = nullptr;
        GameObject* object = nullptr;      // the Rigidbody's object for a compound, else the collider's
        Rigidbody* rigidbody = nullptr;    // its own, or the one a trigger rides on
        std::vector<Collider*> colliders;  // never empty; the first stands for the body in events
        Vec3 offset{0.0f};                 // the body's origin in the object's frame (centre of mass)
        Vec3 position{0.0f};               // the object's world pose as last exchanged with the world
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        std::uint64_t poseStamp = 0;       // the Transform's world pose stamp at that exchange
        Vec3 velocityBeforeStep{0.0f};
    };

    void Flush();
    void Step();
    // Takes the collider out of the body it is part of.
    void Detach(Collider& collider);
    void BuildOwn(Collider& collider, Rigidbody* rider);
    void BuildCompound(Rigidbody& rigidbody);
    Key Insert(physics::BodyDesc desc, Body body);
    void DestroyBody(Key key);
    const Body* Find(Key key) const;
    // The body as it stands, without building what waits.
    physics::BodyId Built(const Rigidbody& rigidbody) const;
    void MarkDirty(Collider& collider);
    void MarkDirty(Rigidbody& rigidbody);
    void SyncIn();
    void SyncIn(Body& body);
    void SyncOut();
    void Dispatch(const std::vector<physics::ContactEvent>& events);

    physics::PhysicsWorld _world;
    int _maxSteps;
    double _accumulated = 0.0;
    std::map<Key, Body> _bodies;  // ordered, so every pass runs in the same order every run
    // Bodies with a Rigidbody are looked at every step; the others only when the scene says
    // their Transform moved since the last step.
    std::set<Key> _riders;
    std::unordered_map<const Transform*, std::vector<Key>> _fixed;
    std::vector<std::pair<Scene*, std::uint64_t>> _synced;  // each scene's pose clock at the last step
    Key _nextKey = 1;
    std::vector<Collider*> _dirtyColliders;
    std::vector<Rigidbody*> _dirtyRigidbodies;
    struct Force {
        Rigidbody* rigidbody;
        Vec3 force;
    };
    std::vector<Force> _forces;
};

}  // namespace platform

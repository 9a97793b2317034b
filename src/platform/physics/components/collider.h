#pragma once
// Colliders: the shapes of scene objects in the physics world.
//
//   {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1, 1, 1]}
//   {"type": "SphereCollider", "radius": 100, "isTrigger": true}
//   {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "direction": 1}
//   {"type": "MeshCollider", "shape": {"shape": "cone", "radius": 0.3, "height": 0.8}}
//   {"type": "MeshCollider", "points": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}
//
// A collider with no Rigidbody on its object or above it is static. Solid colliders under a
// Rigidbody (on its object or in children without a Rigidbody of their own) make up its body;
// a trigger collider is always a body of its own, riding along with its Rigidbody if it has one.
// Sizes are in the object's own units: the object's world scale applies.
//
// Shape fields are read when the body is built, at the first physics step after the collider is
// enabled, so a collider added at run time may be set up right after AddComponent. Later changes
// take effect when the collider is next enabled.
#include <optional>
#include <vector>

#include "platform/physics/physics_types.h"
#include "platform/geometry/shapes.h"
#include "platform/runtime/registry.h"

namespace platform {

class PhysicsSystem;
class Rigidbody;

class Collider : public Component {
public:
    static constexpr std::string_view TypeName = "Collider";
    static void Reflect(TypeBuilder<Collider>& type);

    bool isTrigger = false;
    Vec3 center{0.0f};  // in the object's frame
    float friction = 0.5f;
    float bounciness = 0.0f;

    // The shape in the object's frame, sized by `scale` (the object's world scale).
    virtual physics::ShapePart Shape(const Vec3& scale) const = 0;
    // The nearest enabled Rigidbody on this object or above it; null for a static collider.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    PhysicsSystem* _system = nullptr;
    std::uint64_t _body = 0;  // key of the body it is part of; 0 while none
};

class BoxCollider : public Collider {
public:
    static constexpr std::string_view TypeName = "BoxCollider";
    static void Reflect(TypeBuilder<BoxCollider>& type);
    Vec3 size{1.0f};
    physics::ShapePart Shape(const Vec3& scale) const override;
};

class SphereCollider : public Collider {
public:
    static constexpr std::string_view TypeName = "SphereCollider";
    static void Reflect(TypeBuilder<SphereCollider>& type);
    float radius = 0.5f;  // scaled by the largest axis of the object's scale
    physics::ShapePart Shape(const Vec3& scale) const override;
};

class CapsuleCollider : public Collider {
public:
    static constexpr std::string_view TypeName = "CapsuleCollider";
    static void Reflect(TypeBuilder<CapsuleCollider>& type);
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // the axis it lies along: 0 X, 1 Y, 2 Z
    physics::ShapePart Shape(const Vec3& scale) const override;
};

// A shape description as the renderer reads it ({"shape": "cone", ...}), kept as written.
struct ShapeDescription {
    Json json;
    std::optional<geometry::ShapeDesc> desc;
};

template <>
struct Codec<ShapeDescription> {
    static void Read(const Json& v, ShapeDescription& out, ReadContext& ctx);
    static Json Write(const ShapeDescription& v) { return v.json; }
};

// The convex hull of a shape description's mesh, or of the points when there is no shape.
class MeshCollider : public Collider {
public:
    static constexpr std::string_view TypeName = "MeshCollider";
    static void Reflect(TypeBuilder<MeshCollider>& type);
    ShapeDescription shape;
    std::vector<Vec3> points;
    physics::ShapePart Shape(const Vec3& scale) const override;
};

// What a component hears when its body starts touching another; "other" is the far side.
struct Collision {
    Collider* collider = nullptr;      // the other body's collider (its first, for a compound)
    GameObject* gameObject = nullptr;  // the other body's object: its Rigidbody's, else the collider's
    Rigidbody* rigidbody = nullptr;    // the other body's Rigidbody; null when it is static
    Vec3 point{0.0f};                  // world position of the deepest contact point
    Vec3 normal{0.0f};                 // world direction from the other body toward this one
    Vec3 relativeVelocity{0.0f};       // the other body's velocity minus this one's, before the step
    float impulse = 0.0f;              // N*s the solver spent on the contact in its first step
};

}  // namespace platform

/*
 * Turns scene colliders into shapes for the physics world. Enabling a collider only registers it
 * with the PhysicsSystem, which later calls Shape with the object's world scale and uses
 * attachedRigidbody to choose between a body of its own and a Rigidbody's compound. Each Shape
 * returns scaled geometry plus a scaled center as its offset, still in the object's frame.
 */
#include "platform/physics/components/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/components/physics_system.h"
#include "platform/physics/components/rigidbody.h"
#include "platform/runtime/engine.h"

namespace platform {
namespace {

// Absolute values keep a mirrored scale from giving a negative radius: (1, -3, 2) yields 3.
float LargestAxis(const Vec3& scale) { return std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}); }

}  // namespace

void Collider::Reflect(TypeBuilder<Collider>& type) {
    type.Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("friction", &Collider::friction)
        .Field("bounciness", &Collider::bounciness);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Starts at the collider's own object. A disabled Rigidbody is passed over, so the search goes
    // on to its ancestors.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rigidbody = t->gameObject().GetComponent<Rigidbody>();
            rigidbody && rigidbody->isActiveAndEnabled())
            return rigidbody;
    return nullptr;
}

void Collider::OnEnable() {
    _system = engine().subsystem<PhysicsSystem>();
    if (_system) _system->Add(*this);
}

void Collider::OnDisable() {
    if (_system) _system->Remove(*this);
    // Cleared so that BuildCompound, which compares this pointer with itself, leaves the disabled
    // collider out of a rebuilt body.
    _system = nullptr;
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& type) { type.Base<Collider>().Field("size", &BoxCollider::size); }

physics::ShapePart BoxCollider::Shape(const Vec3& scale) const {
    // BoxShape takes half extents: size 2 at scale -3 gives 3. The center keeps the sign, so
    // mirroring moves it across.
    return {physics::BoxShape{glm::abs(size * scale) * 0.5f}, center * scale};
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& type) {
    type.Base<Collider>().Field("radius", &SphereCollider::radius);
}

physics::ShapePart SphereCollider::Shape(const Vec3& scale) const {
    return {physics::SphereShape{radius * LargestAxis(scale)}, center * scale};
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& type) {
    type.Base<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

physics::ShapePart CapsuleCollider::Shape(const Vec3& scale) const {
    // The physics capsule stands along Y; turn it onto the chosen axis.
    const int axis = std::clamp(direction, 0, 2);
    const Vec3 s = glm::abs(scale);
    // The radius follows the larger of the two axes across the capsule, the height its own axis.
    // With direction 0, scale (2, 1, 3), radius 0.5 and height 2, they become 1.5 and 4.
    const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    const Quat turn = axis == 0   ? glm::angleAxis(glm::radians(-90.0f), kForward)
                      : axis == 2 ? glm::angleAxis(glm::radians(90.0f), kRight)
                                  : Quat{1.0f, 0.0f, 0.0f, 0.0f};
    const auto a = static_cast<glm::length_t>(axis);
    return {physics::CapsuleShape{radius * across, height * s[a]}, center * scale, turn};
}

void Codec<ShapeDescription>::Read(const Json& v, ShapeDescription& out, ReadContext& ctx) {
    auto desc = geometry::ParseShapeDesc(v);
    // A failed parse leaves the previous value of out untouched.
    if (!desc) return ctx.Error(desc.error());
    // The source JSON is kept beside the parsed form because Write returns it unchanged.
    out = {v, std::move(*desc)};
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& type) {
    type.Base<Collider>().Field("shape", &MeshCollider::shape).Field("points", &MeshCollider::points);
}

physics::ShapePart MeshCollider::Shape(const Vec3& scale) const {
    physics::ConvexHullShape hull;
    // A parsed shape takes precedence; points are then ignored.
    if (shape.desc) {
        for (const geometry::Vertex& v : geometry::BuildShape(*shape.desc).vertices)
            hull.points.push_back(v.position * scale);
    } else {
        for (const Vec3& p : points) hull.points.push_back(p * scale);
    }
    return {std::move(hull), center * scale};
}

}  // namespace platform

/*
 * Turns a BodyDesc into Bullet shapes and a rigid body registered with the world. BuildShape
 * checks the description and throws before anything is registered; the BodyRecord constructor then
 * derives inertia from the finished shape, sets the flags and adds the body. Bullet keeps plain
 * pointers to shapes and mesh data, so the record owns them all for as long as the body is
 * registered.
 */
#include "platform/physics/detail/body_record.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "platform/physics/detail/bullet_math.h"

namespace platform::physics::detail {
namespace {

// A NaN size or mass compares false in the checks below, so it throws too.
void Require(bool condition, const char* what) {
    if (!condition) throw std::invalid_argument(what);
}

std::unique_ptr<btCollisionShape> BuildPart(const Shape& shape, BodyShape& owner) {
    return std::visit(
        [&owner](const auto& s) -> std::unique_ptr<btCollisionShape> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, BoxShape>) {
                Require(s.halfExtents.x > 0 && s.halfExtents.y > 0 && s.halfExtents.z > 0,
                        "physics: box half-extents must be positive");
                return std::make_unique<btBoxShape>(ToBt(s.halfExtents));
            } else if constexpr (std::is_same_v<S, SphereShape>) {
                Require(s.radius > 0, "physics: sphere radius must be positive");
                return std::make_unique<btSphereShape>(s.radius);
            } else if constexpr (std::is_same_v<S, CapsuleShape>) {
                // Height counts both caps: radius 0.5 and height 2 leave a straight part of 1,
                // while height 0.8 would give -0.2 and is clamped to 0, a sphere.
                Require(s.radius > 0, "physics: capsule radius must be positive");
                // Bullet measures only the straight part between the caps.
                return std::make_unique<btCapsuleShape>(s.radius, std::max(s.height - 2.0f * s.radius, 0.0f));
            } else if constexpr (std::is_same_v<S, ConvexHullShape>) {
                Require(!s.points.empty(), "physics: convex hull needs points");
                auto hull = std::make_unique<btConvexHullShape>();
                // False puts off the bounds update, so it runs once after the last point instead
                // of at each one.
                for (const glm::vec3& p : s.points) hull->addPoint(ToBt(p), false);
                hull->recalcLocalAabb();
                return hull;
            } else {
                static_assert(std::is_same_v<S, TriangleMeshShape>);
                // The owner has a single pair of mesh buffers, and a second mesh would change them
                // under the first.
                Require(!owner.meshData, "physics: one triangle mesh per body");
                Require(!s.indices.empty() && s.indices.size() % 3 == 0, "physics: mesh needs whole triangles");
                // Bullet follows the indices unchecked, so a bad one would read past the vertices.
                Require(std::all_of(s.indices.begin(), s.indices.end(),
                                    [&s](std::uint32_t i) { return i < s.vertices.size(); }),
                        "physics: mesh index out of range");
                for (const glm::vec3& v : s.vertices) {
                    owner.meshVertices.insert(owner.meshVertices.end(), {v.x, v.y, v.z});
                }
                // Bullet reads these buffers in place. Six indices make two triangles, each three
                // ints apart.
                owner.meshIndices.assign(s.indices.begin(), s.indices.end());
                owner.meshData = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(owner.meshIndices.size() / 3), owner.meshIndices.data(),
                    static_cast<int>(3 * sizeof(int)), static_cast<int>(s.vertices.size()), owner.meshVertices.data(),
                    static_cast<int>(3 * sizeof(btScalar)));
                return std::make_unique<btBvhTriangleMeshShape>(owner.meshData.get(), true);
            }
        },
        shape);
}

// Compared exactly: a tiny offset, or the equal rotation (-1, 0, 0, 0), merely costs a compound.
bool IsIdentity(const ShapePart& part) {
    return part.offset == glm::vec3(0.0f) && part.rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

BodyShape BuildShape(const BodyDesc& desc) {
    Require(!desc.shapes.empty(), "physics: a body needs a shape");
    Require(desc.mass >= 0, "physics: mass must not be negative");
    BodyShape shape;
    for (const ShapePart& part : desc.shapes) shape.parts.push_back(BuildPart(part.shape, shape));
    // Tests the described mass, so a kinematic body with a mesh must also give 0.
    Require(!shape.meshData || desc.mass == 0, "physics: triangle meshes are for static bodies");
    // A Bullet shape has no offset of its own, so a shifted or turned part needs a compound even
    // when alone.
    if (desc.shapes.size() > 1 || !IsIdentity(desc.shapes.front())) {
        shape.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(desc.shapes.size()));
        for (std::size_t i = 0; i < desc.shapes.size(); ++i) {
            const ShapePart& part = desc.shapes[i];
            shape.compound->addChildShape(btTransform(ToBt(part.rotation), ToBt(part.offset)), shape.parts[i].get());
        }
    }
    // Moving the result keeps the heap addresses, so pointers between its members stay valid.
    return shape;
}

BodyRecord::BodyRecord(btDiscreteDynamicsWorld& world, const BodyDesc& desc, BodyId id)
    : _shape(BuildShape(desc)), _world(&world), _userId(desc.userId), _trigger(desc.trigger) {
    // Bullet wants zero mass for kinematic bodies: they are moved, not pushed.
    const btScalar mass = desc.kinematic ? 0.0f : desc.mass;
    // Stays zero for mass 0, which Bullet takes as immovable.
    btVector3 inertia(0, 0, 0);
    if (mass > 0) _shape.Root().calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &_shape.Root(), inertia);
    info.m_startWorldTransform = btTransform(ToBt(desc.rotation), ToBt(desc.position));
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    _body = std::make_unique<btRigidBody>(info);
    _body->setUserIndex(static_cast<int>(id.index));
    int flags = _body->getCollisionFlags();
    // Mass 0 made Bullet mark the body static, so that flag gives way to the kinematic one. It
    // must not fall asleep, or its moves could go unnoticed.
    if (desc.kinematic) {
        flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
        _body->setActivationState(DISABLE_DEACTIVATION);
    }
    // Contacts are still found, but push nothing.
    if (desc.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    _body->setCollisionFlags(flags);
    const LayerMask group = desc.trigger ? layer::Trigger : desc.layer;
    // Added last, because Bullet sorts static from other bodies by their flags at this point.
    world.addRigidBody(_body.get(), static_cast<int>(group), static_cast<int>(desc.mask));
}

// A moved-from record has no body left to remove. Removal comes before the members are freed,
// while the world still points to them.
BodyRecord::~BodyRecord() {
    if (_body) _world->removeRigidBody(_body.get());
}

}  // namespace platform::physics::detail

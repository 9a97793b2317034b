#pragma once
// Plain data of the physics layer: handles, collision layers, shapes, body descriptions, events.
// World axes: +X right, +Y up, +Z forward (left-handed); metres, kilograms, seconds.
#include <compare>
#include <cstdint>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace platform::physics {

// A handle names one slot of the world; once the thing is destroyed the slot's generation moves on,
// so an old handle never names its successor. A default handle names nothing.
template <typename Tag>
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend auto operator<=>(const Handle&, const Handle&) = default;
};
using BodyId = Handle<struct BodyTag>;
using VehicleId = Handle<struct VehicleTag>;

// A body sits on one or more layers and collides with the layers its mask names; a pair needs both
// sides to agree. Bits above Trigger are free for the game.
using LayerMask = std::uint32_t;
namespace layer {
inline constexpr LayerMask Default = 1u << 0;
inline constexpr LayerMask Car = 1u << 1;      // the player car; its wheel rays search as this layer
inline constexpr LayerMask Trigger = 1u << 2;  // every trigger, and nothing else
inline constexpr LayerMask All = ~LayerMask{0};
inline constexpr LayerMask Solid = All & ~Trigger;
}  // namespace layer

struct BoxShape {
    glm::vec3 halfExtents{0.5f};
};
struct SphereShape {
    float radius = 0.5f;
};
// Upright along Y; height is end to end, caps included.
struct CapsuleShape {
    float radius = 0.5f;
    float height = 2.0f;
};
struct ConvexHullShape {
    std::vector<glm::vec3> points;
};
// Static bodies only (mass 0); three indices a triangle.
struct TriangleMeshShape {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
};
using Shape = std::variant<BoxShape, SphereShape, CapsuleShape, ConvexHullShape, TriangleMeshShape>;

// One shape placed in the body's frame.
struct ShapePart {
    Shape shape;
    glm::vec3 offset{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct BodyDesc {
    // Several parts make a compound. The body's origin is its centre of mass, so offset the parts
    // to move the centre of mass (a car's boxes sit above it to keep it low).
    std::vector<ShapePart> shapes;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float mass = 0.0f;       // 0: static, unless kinematic
    bool kinematic = false;  // moved by the caller; its motion pushes dynamic bodies
    bool trigger = false;    // sensor: enter/exit events, no collision response
    float friction = 0.5f;
    float restitution = 0.0f;
    LayerMask layer = layer::Default;  // ignored for triggers: they always sit on layer::Trigger
    LayerMask mask = layer::All;       // a trigger sees only what this names
    std::uint64_t userId = 0;          // the caller's own key, handed back in events and hits
};

enum class ContactKind : std::uint8_t { TriggerEnter, TriggerExit, CollisionBegin, CollisionEnd };

// Gathered after each fixed step by comparing the touching pairs with the step before, so every
// start and every end is told exactly once. Bodies that never move (static with static) do not pair.
// A destroyed body takes its pairs with it silently: no event ever names it after DestroyBody,
// not even a trigger exit for a body that was inside a destroyed trigger.
struct ContactEvent {
    ContactKind kind = ContactKind::CollisionBegin;
    BodyId a;  // trigger events: the trigger; collisions: the lower id
    BodyId b;  // trigger events: the body that entered or left
    std::uint64_t userIdA = 0;
    std::uint64_t userIdB = 0;
    // Enter and begin only (zero on exit and end), from the deepest contact point:
    glm::vec3 point{0.0f};       // world position
    glm::vec3 normal{0.0f};      // world direction from b toward a
    float approachSpeed = 0.0f;  // m/s the bodies closed along the normal, taken before the step
    float impulse = 0.0f;        // N*s the solver spent on the contact in that step (0 for triggers)
};

struct RayHit {
    BodyId body;
    std::uint64_t userId = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;  // metres from the ray's start
};

}  // namespace platform::physics

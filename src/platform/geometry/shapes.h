#pragma once
// Meshes built from a few parametric shapes, the way object templates describe them:
//   {"shape":"box","size":[1,2,3]}   {"shape":"wheel","radius":0.3,"width":0.2}
// Every shape is centred at the origin, has flat or smooth outward unit normals and UVs
// in [0, 1]. Sizes are in metres.
//
// Winding: a front face is counter-clockwise as seen from outside *in our left-handed
// space*. In plain vector algebra that means cross(b - a, c - a) points into the shape;
// FrontNormal() below gives the outward side, so code that builds or checks triangles
// never has to think about it again.
#include <optional>
#include <string>
#include <variant>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/base/result.h"
#include "platform/geometry/mesh_data.h"

namespace platform::geometry {

struct BoxShape {
    glm::vec3 size{1.0f};
    friend bool operator==(const BoxShape&, const BoxShape&) = default;
};

// A box whose edges and corners are rounded with `radius` (at most half the smallest side);
// `segments` steps per 45 degrees of each rounding.
struct RoundedBoxShape {
    glm::vec3 size{1.0f};
    float radius = 0.1f;
    int segments = 3;
    friend bool operator==(const RoundedBoxShape&, const RoundedBoxShape&) = default;
};

// Axis Y.
struct CylinderShape {
    float radius = 0.5f;
    float height = 1.0f;
    int segments = 24;
    friend bool operator==(const CylinderShape&, const CylinderShape&) = default;
};

// A tyre on axis X with a slightly inset hub on both sides.
struct WheelShape {
    float radius = 0.35f;
    float width = 0.25f;
    int segments = 24;
    friend bool operator==(const WheelShape&, const WheelShape&) = default;
};

struct SphereShape {
    float radius = 0.5f;
    int rings = 12;
    int segments = 24;
    friend bool operator==(const SphereShape&, const SphereShape&) = default;
};

// Axis Y, apex up.
struct ConeShape {
    float radius = 0.5f;
    float height = 1.0f;
    int segments = 24;
    friend bool operator==(const ConeShape&, const ConeShape&) = default;
};

// A single quad facing +Y; size is x by z.
struct PlaneShape {
    glm::vec2 size{1.0f};
    friend bool operator==(const PlaneShape&, const PlaneShape&) = default;
};

// A flat disc on axis Z (faces towards -Z and +Z) with a raised rim on both faces.
struct CoinShape {
    float radius = 0.5f;
    float thickness = 0.1f;
    int segments = 32;
    friend bool operator==(const CoinShape&, const CoinShape&) = default;
};

// A flat extruded arrow pointing +Z: length along Z, width along X, thickness along Y.
struct ArrowShape {
    float length = 1.0f;
    float width = 0.5f;
    float thickness = 0.1f;
    friend bool operator==(const ArrowShape&, const ArrowShape&) = default;
};

using ShapeDesc = std::variant<BoxShape, RoundedBoxShape, CylinderShape, WheelShape, SphereShape, ConeShape, PlaneShape,
                               CoinShape, ArrowShape>;

// Hashes a shape's parameters, so built meshes can be looked up by what they were built from.
struct ShapeHash {
    std::size_t operator()(const ShapeDesc& desc) const;
};

// Out-of-range parameters are clamped (at least 3 segments, radius at most half a side), so
// code-built shapes never fail; ParseShapeDesc is where bad data is reported.
MeshData BuildShape(const ShapeDesc& desc);

// Reads {"shape": NAME, ...fields}. Names: box, roundedBox, cylinder, wheel, sphere, cone,
// plane, coin, arrow; fields as in the structs above ("size" is [x,y,z], or [x,z] for a
// plane). Omitted fields keep their defaults, except the ones that give a shape its size.
// Fails on an unknown shape or field, a wrong type, a size that is not positive.
Result<ShapeDesc> ParseShapeDesc(const nlohmann::json& json);

// Adds `part` moved by `transform` (normals by its inverse transpose). A mirroring transform
// also reverses the triangles, so they stay front-facing.
void Append(MeshData& into, const MeshData& part, const glm::mat4& transform);

// The unnormalised outward normal of front-facing triangle a, b, c (see the winding note).
glm::vec3 FrontNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

}  // namespace platform::geometry

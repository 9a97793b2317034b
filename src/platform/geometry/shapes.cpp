/*
 * Turns JSON shape descriptions into indexed triangle meshes. ParseShapeDesc looks up a parser by
 * name, and that parser fills a plain description through FieldReader, which checks each value and
 * the set of fields. BuildShape takes such a description and dispatches to a generator: round
 * shapes hand a profile to Lathe, both kinds of box use RoundedBox, and the plane and arrow place
 * their own corners. The generators add vertices and triangles through MeshBuilder, and Append
 * transforms a finished mesh into another one. ShapeHash hashes a description by its kind and
 * bytes.
 */
#include "platform/geometry/shapes.h"

#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <nlohmann/json.hpp>

namespace platform::geometry {

// The cross product takes its edges in the reverse of the right-handed order, as the space is
// left-handed: a at the origin, b at +X and c at +Z give +Y. The length is twice the triangle's
// area, not 1, and zero when the corners lie on a line.
glm::vec3 FrontNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) { return glm::cross(c - a, b - a); }

// `part` must be another mesh than `into`, whose vectors grow while the part is walked. The
// transform's linear part must be invertible, or the normals have no matrix.
void Append(MeshData& into, const MeshData& part, const glm::mat4& transform) {
    const glm::mat3 linear(transform);
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling; it
    // changes their length, so each is normalized again.
    const glm::mat3 normalMatrix = glm::inverseTranspose(linear);
    // A mirroring transform, such as a scale of (-1, 1, 1), turns triangles inside out. Swapping
    // the last two indices of each puts the front back outside.
    const bool mirrored = glm::determinant(linear) < 0.0f;
    // Taken before any vertex is added: with 8 vertices already there, the part's index 2 becomes
    // 10.
    const auto base = static_cast<std::uint32_t>(into.vertices.size());

    for (const Vertex& v : part.vertices) {
        into.vertices.push_back(
            {glm::vec3(transform * glm::vec4(v.position, 1.0f)), glm::normalize(normalMatrix * v.normal), v.uv});
    }
    for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        into.indices.push_back(base + part.indices[i]);
        into.indices.push_back(base + part.indices[mirrored ? i + 2 : i + 1]);
        into.indices.push_back(base + part.indices[mirrored ? i + 1 : i + 2]);
    }
}

namespace {

constexpr float kPi = glm::pi<float>();

// Every shape states where its surface faces through the vertex normals; the builder orders
// each triangle to agree, so a new shape cannot get its winding wrong.
class MeshBuilder {
public:
    // Equal positions are not merged, so faces that meet at a hard edge can each keep their own
    // normal there.
    std::uint32_t Add(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv) {
        _mesh.vertices.push_back({position, normal, uv});
        return static_cast<std::uint32_t>(_mesh.vertices.size() - 1);
    }

    // The summed vertex normals stand for outside. When the corners' order faces the other way, b
    // and c change places; a dot product of zero leaves the order alone. Callers may therefore
    // pass corners in either direction, but their normals must be right.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const auto& v = _mesh.vertices;
        const glm::vec3 facing = v[a].normal + v[b].normal + v[c].normal;
        if (glm::dot(FrontNormal(v[a].position, v[b].position, v[c].position), facing) < 0.0f) {
            std::swap(b, c);
        }
        _mesh.indices.insert(_mesh.indices.end(), {a, b, c});
    }

    // Corners in order around the quad.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // Moves the mesh out, so this is the last call on a builder.
    MeshData Take() { return std::move(_mesh); }

private:
    MeshData _mesh;
};

// Surfaces of revolution around +Y. A profile point lies in the (radius, height) half-plane
// with its normal there; a strip is shaded smoothly along its points, and strips meet at hard
// edges. Points on the axis (radius exactly 0) close the surface with triangles.
struct ProfilePoint {
    glm::vec2 at;
    glm::vec2 normal;
};
using ProfileStrip = std::vector<ProfilePoint>;

// Each profile point becomes a row of segments + 1 vertices, and each row after a strip's first is
// joined to the row before it. Strips share no rows, which is what keeps the edges between them
// hard. `segments` must be above zero and the profile must have some length, as both are divided
// by.
MeshData Lathe(const std::vector<ProfileStrip>& strips, int segments) {
    float total = 0.0f;
    for (const ProfileStrip& strip : strips) {
        for (std::size_t i = 1; i < strip.size(); ++i) total += glm::distance(strip[i - 1].at, strip[i].at);
    }

    MeshBuilder builder;
    const auto columns = static_cast<std::uint32_t>(segments + 1);  // the seam is doubled for UVs
    // Runs on across the strips, so v goes from 0 to 1 over the whole profile. A cylinder of
    // radius 1 and height 2 has strips of 1, 2 and 1, which take v from 0 to 0.25, to 0.75 and to
    // 1.
    float travelled = 0.0f;
    for (const ProfileStrip& strip : strips) {
        std::uint32_t previousRow = 0;
        for (std::size_t i = 0; i < strip.size(); ++i) {
            if (i > 0) travelled += glm::distance(strip[i - 1].at, strip[i].at);
            const ProfilePoint& p = strip[i];
            std::uint32_t row = 0;
            for (std::uint32_t j = 0; j < columns; ++j) {
                // The seam column repeats column 0 exactly, so the surface closes without a crack.
                const float angle = 2.0f * kPi * static_cast<float>(j % static_cast<std::uint32_t>(segments)) /
                                    static_cast<float>(segments);
                const float c = std::cos(angle);
                const float s = std::sin(angle);
                // The angle wraps at the seam but u does not: the last column has u = 1 where
                // column 0 has u = 0, so a texture does not run backwards across the last segment.
                const std::uint32_t index =
                    builder.Add({p.at.x * c, p.at.y, p.at.x * s}, {p.normal.x * c, p.normal.y, p.normal.x * s},
                                {static_cast<float>(j) / static_cast<float>(segments), travelled / total});
                if (j == 0) row = index;
            }
            if (i > 0) {
                // An exact comparison works because the profiles put literal zeros on the axis. A
                // row on the axis is a single point in space, so one side of each quad has no
                // length and one triangle per segment is enough.
                const bool fromAxis = strip[i - 1].at.x == 0.0f;
                const bool toAxis = p.at.x == 0.0f;
                for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
                    // With 4 segments, rows starting at 10 and 15 and j = 2, the corners are 12,
                    // 13, 18 and 17, in order around the quad.
                    const std::uint32_t a = previousRow + j, b = a + 1, c = row + j + 1, d = row + j;
                    if (fromAxis) {
                        builder.Triangle(a, c, d);
                    } else if (toAxis) {
                        builder.Triangle(a, b, d);
                    } else {
                        builder.Quad(a, b, c, d);
                    }
                }
            }
            previousRow = row;
        }
    }
    return builder.Take();
}

// A straight stretch with one normal at both ends: a flat cap or ring when it runs across the
// axis, a round wall when it runs along it.
ProfileStrip Flat(glm::vec2 from, glm::vec2 to, glm::vec2 normal) { return {{from, normal}, {to, normal}}; }

constexpr glm::vec2 kDown{0.0f, -1.0f}, kUp{0.0f, 1.0f}, kOut{1.0f, 0.0f}, kIn{-1.0f, 0.0f};

// The profile walks from the bottom centre out, up the wall and back to the top centre. Both rims
// appear in two strips, once with the cap's normal and once with the wall's.
MeshData Cylinder(float radius, float height, int segments) {
    const float h = height * 0.5f;
    return Lathe(
        {Flat({0, -h}, {radius, -h}, kDown), Flat({radius, -h}, {radius, h}, kOut), Flat({radius, h}, {0, h}, kUp)},
        segments);
}

// The slope runs along (-radius, height), and (height, radius) is perpendicular to it. For radius
// 3 and height 4 the normal is (0.8, 0.6). The tip is repeated for each column, so each copy keeps
// the normal of its own direction.
MeshData Cone(float radius, float height, int segments) {
    const float h = height * 0.5f;
    return Lathe(
        {Flat({0, -h}, {radius, -h}, kDown), Flat({radius, -h}, {0, h}, glm::normalize(glm::vec2(height, radius)))},
        segments);
}

MeshData Sphere(float radius, int rings, int segments) {
    ProfileStrip strip;
    for (int i = 0; i <= rings; ++i) {
        // Goes from the south pole to the north: 4 rings give -90, -45, 0, 45 and 90 degrees.
        const float latitude = kPi * (static_cast<float>(i) / static_cast<float>(rings) - 0.5f);
        // Exact zeros at the poles, so the lathe closes them.
        const glm::vec2 n = i == 0 ? kDown : i == rings ? kUp : glm::vec2(std::cos(latitude), std::sin(latitude));
        // On a unit circle the point and its normal are the same vector, so scaling by the radius
        // gives the position.
        strip.push_back({n * radius, n});
    }
    return Lathe({strip}, segments);
}

// A disc of `length` along the axis whose faces are sunk by `depth` inside `innerRadius`:
// a tyre with its hub, or a coin with its rim.
MeshData RecessedDisc(float radius, float length, float innerRadius, float depth, int segments) {
    // `depth` must stay below half the length, or the two sunken faces would pass through each
    // other. The profile goes from the lower sunken face over the rim to the upper one.
    const float h = length * 0.5f, r = innerRadius;
    return Lathe(
        {Flat({0, -h + depth}, {r, -h + depth}, kDown), Flat({r, -h + depth}, {r, -h}, kIn),
         Flat({r, -h}, {radius, -h}, kDown), Flat({radius, -h}, {radius, h}, kOut), Flat({radius, h}, {r, h}, kUp),
         Flat({r, h}, {r, h - depth}, kIn), Flat({r, h - depth}, {0, h - depth}, kUp)},
        segments);
}

// Goes through Append into an empty mesh, so the normals turn together with the positions.
MeshData Turned(const MeshData& mesh, const glm::mat4& rotation) {
    MeshData out;
    Append(out, mesh, rotation);
    return out;
}

MeshData Wheel(float radius, float width, int segments) {
    // Radius 1 and width 0.4 give a hub of radius 0.7 with its faces at ±0.14 and the rim's edges
    // at ±0.2.
    const MeshData upright = RecessedDisc(radius, width, radius * 0.7f, width * 0.15f, segments);
    return Turned(upright, glm::rotate(glm::mat4(1.0f), -0.5f * kPi, {0, 0, 1}));  // +Y becomes +X
}

MeshData Coin(float radius, float thickness, int segments) {
    // A quarter of the thickness is sunk on each side, so the middle keeps half: a coin 0.1 thick
    // has its faces at ±0.025.
    const MeshData upright = RecessedDisc(radius, thickness, radius * 0.82f, thickness * 0.25f, segments);
    return Turned(upright, glm::rotate(glm::mat4(1.0f), 0.5f * kPi, {1, 0, 0}));  // +Y becomes +Z
}

// Grid positions along one axis of a rounded box: `segments` steps across each rounding,
// spaced by equal angles, and the flat middle in one step.
std::vector<float> RoundedAxis(float half, float radius, int segments) {
    // A sharp box needs only its two ends; the steps below would all fall on the same place.
    if (radius <= 0.0f) return {-half, half};
    std::vector<float> side;
    for (int j = 0; j <= segments; ++j) {
        const float angle = 0.25f * kPi * static_cast<float>(segments - j) / static_cast<float>(segments);
        // For half 1, radius 0.5 and 2 segments the side is 1, 0.707, 0.5, and the axis becomes
        // -1, -0.707, -0.5, 0.5, 0.707, 1. The outermost value is set to `half` itself rather than
        // computed, because it must equal the plane of the neighbouring face to the last bit.
        side.push_back(j == 0 ? half : (half - radius) + radius * std::tan(angle));
    }
    std::vector<float> out;
    for (float s : side) out.push_back(-s);
    for (auto it = side.rbegin(); it != side.rend(); ++it) {
        if (*it != out.back()) out.push_back(*it);  // a rounding of half the side has no flat middle
    }
    return out;
}

// Each face is a grid on the sharp box; every grid point is pulled onto the rounded surface
// around the inner box. Faces sample shared edges identically, so they meet exactly.
MeshData RoundedBox(glm::vec3 size, float radius, int segments) {
    const glm::vec3 half = size * 0.5f;
    // Keeps the inner box from turning inside out, which would give the clamp below a lower bound
    // above its upper one.
    const float r = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    const glm::vec3 inner = half - r;
    const std::array<std::vector<float>, 3> axis{RoundedAxis(half.x, r, segments), RoundedAxis(half.y, r, segments),
                                                 RoundedAxis(half.z, r, segments)};
    MeshBuilder builder;
    for (int k = 0; k < 3; ++k) {
        // The other two axes in cyclic order: the ±Y faces (k = 1) have u along Z and v along X.
        const int u = (k + 1) % 3, v = (k + 2) % 3;
        for (const float sign : {-1.0f, 1.0f}) {
            glm::vec3 faceNormal(0.0f);
            faceNormal[k] = sign;
            const auto columns = static_cast<std::uint32_t>(axis[u].size());
            std::uint32_t first = 0;
            for (std::size_t iv = 0; iv < axis[v].size(); ++iv) {
                for (std::size_t iu = 0; iu < axis[u].size(); ++iu) {
                    glm::vec3 p(0.0f);
                    p[k] = sign * half[k];
                    p[u] = axis[u][iu];
                    p[v] = axis[v][iv];
                    // The nearest point of the inner box; the surface lies r away from it towards
                    // the grid point. In a box of side 2 with r = 0.5, (1, 0.707, 0.5) has the
                    // core (0.5, 0.5, 0.5) and the normal (0.924, 0.383, 0), which is 22.5 degrees
                    // round the edge.
                    const glm::vec3 core = glm::clamp(p, -inner, inner);
                    // With no rounding the core is the point itself, and a zero offset cannot be
                    // normalized.
                    const glm::vec3 n = r > 0.0f ? glm::normalize(p - core) : faceNormal;
                    // The texture coordinates come from the point on the sharp box, before it is
                    // pulled in, so they span 0 to 1 over each face.
                    const std::uint32_t index =
                        builder.Add(core + n * r, n, {(p[u] + half[u]) / size[u], (p[v] + half[v]) / size[v]});
                    if (iu == 0 && iv == 0) first = index;
                }
            }
            for (std::uint32_t iv = 0; iv + 1 < axis[v].size(); ++iv) {
                for (std::uint32_t iu = 0; iu + 1 < columns; ++iu) {
                    // Rows follow each other in the vertex list: with 6 columns, iv = 1 and iu = 2
                    // give first + 8, and the quad is 8, 9, 15, 14 counted from `first`.
                    const std::uint32_t a = first + iv * columns + iu;
                    builder.Quad(a, a + 1, a + 1 + columns, a + columns);
                }
            }
        }
    }
    return builder.Take();
}

MeshData Plane(glm::vec2 size) {
    const glm::vec2 h = size * 0.5f;
    MeshBuilder builder;
    const glm::vec3 up(0, 1, 0);
    // C++ does not fix the order in which these four Add calls run, so the vertices may be stored
    // in another order, but each index still names its own corner. One side only, facing up.
    builder.Quad(builder.Add({-h.x, 0, h.y}, up, {0, 0}), builder.Add({h.x, 0, h.y}, up, {1, 0}),
                 builder.Add({h.x, 0, -h.y}, up, {1, 1}), builder.Add({-h.x, 0, -h.y}, up, {0, 1}));
    return builder.Take();
}

MeshData Arrow(float length, float width, float thickness) {
    // The head takes the width as its length, but at most 45% of the arrow, so a short wide one
    // keeps a shaft. Length 2 and width 1 give a head of 0.9, so the neck is at z = 0.1; `shaft`
    // is half the shaft's width, 0.2.
    const float hl = length * 0.5f, neck = hl - std::min(0.45f * length, width), shaft = width * 0.2f;
    const float top = thickness * 0.5f;
    // The outline, counter-clockwise in the (x, z) plane: the wall normals below rely on it.
    const std::array<glm::vec2, 7> outline{{{0, hl},
                                            {-width * 0.5f, neck},
                                            {-shaft, neck},
                                            {-shaft, -hl},
                                            {shaft, -hl},
                                            {shaft, neck},
                                            {width * 0.5f, neck}}};
    // The tip gets v = 0 and the tail v = 1; the two wing corners get u = 0 and 1.
    const auto uvOf = [&](glm::vec2 p) { return glm::vec2(p.x / width + 0.5f, 0.5f - p.y / length); };
    // A fan over all seven corners, so the top has no vertex in the middle of another's edge.
    constexpr std::array<std::array<std::size_t, 3>, 5> fan{{{0, 1, 2}, {0, 2, 5}, {0, 5, 6}, {2, 3, 4}, {2, 4, 5}}};

    MeshBuilder builder;
    for (const float y : {-top, top}) {
        const glm::vec3 n(0, y > 0 ? 1.0f : -1.0f, 0);
        std::array<std::uint32_t, outline.size()> corner{};
        for (std::size_t i = 0; i < outline.size(); ++i) {
            corner[i] = builder.Add({outline[i].x, y, outline[i].y}, n, uvOf(outline[i]));
        }
        // The same fan serves the bottom and the top, since Triangle orders the corners by the
        // normal.
        for (const auto& t : fan) builder.Triangle(corner[t[0]], corner[t[1]], corner[t[2]]);
    }
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const glm::vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const glm::vec2 edge = glm::normalize(b - a);
        // The edge turned a quarter clockwise, which points outward. The tail edge runs along (1,
        // 0), so its wall faces (0, -1), straight back.
        const glm::vec3 n(edge.y, 0, -edge.x);
        // Each wall gets an equal seventh of u, whatever its length.
        const float u0 = static_cast<float>(i) / static_cast<float>(outline.size());
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(outline.size());
        builder.Quad(builder.Add({a.x, -top, a.y}, n, {u0, 1}), builder.Add({b.x, -top, b.y}, n, {u1, 1}),
                     builder.Add({b.x, top, b.y}, n, {u1, 0}), builder.Add({a.x, top, a.y}, n, {u0, 0}));
    }
    return builder.Take();
}

// BuildShape takes any description, not just a parsed one, so the parser's lower limits are
// applied again here.
int AtLeast3(int segments) { return std::max(segments, 3); }

// ---- Reading shapes from JSON ----

// Reads the fields of one shape object; every read names its field, and Finish() refuses
// fields that no read asked for (a misspelt "raduis" must not silently keep a default).
class FieldReader {
public:
    // Keeps references to the object and the error string, so both must outlive the reader.
    FieldReader(const nlohmann::json& object, std::string_view shape, std::string& error)
        : _object(object), _shape(shape), _error(error) {}

    // An absent optional field is a success that leaves `out` with the default it came with.
    bool Length(const char* key, float& out, bool required = true) {
        const nlohmann::json* value = Find(key);
        if (value == nullptr) return !required || Fail("missing " + Quoted(key));
        if (!IsPositive(*value)) return Fail(Quoted(key) + " must be a positive number");
        out = value->get<float>();
        return true;
    }

    template <int N>
    bool Size(const char* key, glm::vec<N, float>& out) {
        const nlohmann::json* value = Find(key);
        if (value == nullptr) return Fail("missing " + Quoted(key));
        const bool ok =
            value->is_array() && value->size() == N &&
            std::all_of(value->begin(), value->end(), [](const nlohmann::json& v) { return IsPositive(v); });
        if (!ok) return Fail(Quoted(key) + " must be an array of " + std::to_string(N) + " positive numbers");
        // Reached once all N entries have passed, so a bad array leaves `out` unchanged.
        for (int i = 0; i < N; ++i) out[i] = (*value)[static_cast<std::size_t>(i)].get<float>();
        return true;
    }

    // Absent is fine and keeps the default. A number written as 16.0 is refused, as JSON reads it
    // as a float, and the range is checked in long long before narrowing to int.
    bool Count(const char* key, int& out, int min, int max) {
        const nlohmann::json* value = Find(key);
        if (value == nullptr) return true;
        if (!value->is_number_integer() || value->get<long long>() < min || value->get<long long>() > max) {
            return Fail(Quoted(key) + " must be a whole number from " + std::to_string(min) + " to " +
                        std::to_string(max));
        }
        out = value->get<int>();
        return true;
    }

    bool Check(bool ok, const std::string& message) { return ok || Fail(message); }

    // Call this after all the reads: a field not yet asked for would count as unknown.
    bool Finish() {
        for (const auto& [key, value] : _object.items()) {
            if (key != "shape" && _read.count(key) == 0) return Fail("unknown field " + Quoted(key));
        }
        return true;
    }

private:
    static std::string Quoted(std::string_view key) { return std::string(1, '"').append(key).append(1, '"'); }

    static bool IsPositive(const nlohmann::json& value) {
        // Also within float range: 1e39 would become an infinite size.
        return value.is_number() && value.get<double>() > 0.0 &&
               value.get<double>() <= static_cast<double>(std::numeric_limits<float>::max());
    }

    // Notes the key even when the object lacks it. The pointer leads into the object and is not a
    // copy.
    const nlohmann::json* Find(const char* key) {
        _read.insert(key);
        const auto it = _object.find(key);
        return it == _object.end() ? nullptr : &*it;
    }

    // Returns false so that a reader can return it directly and an && chain stops there, which
    // keeps the first message, such as: box: missing "size".
    bool Fail(const std::string& message) {
        _error = std::string(_shape).append(": ").append(message);
        return false;
    }

    const nlohmann::json& _object;
    std::string_view _shape;
    std::string& _error;
    std::set<std::string> _read;
};

// `shape` must stay a reference: some parsers fill it in another argument of the same call, and a
// copy could be made before that read has run.
template <class Shape>
std::optional<ShapeDesc> Ready(FieldReader& fields, bool ok, const Shape& shape) {
    if (ok && fields.Finish()) return shape;
    return std::nullopt;
}

constexpr int kMaxSegments = 256;

using ShapeParser = std::optional<ShapeDesc> (*)(FieldReader&);
// The order here is the order of the names in the unknown-shape message. The array's size must
// match its entries: one too many does not compile, one too few leaves a null parser at the end.
const std::array<std::pair<std::string_view, ShapeParser>, 9> kShapeParsers{{
    {"box",
     [](FieldReader& f) {
         BoxShape s;
         return Ready(f, f.Size("size", s.size), s);
     }},
    {"roundedBox",
     [](FieldReader& f) {
         RoundedBoxShape s;
         // The size is read first because the last check needs it: sides 2, 1 and 4 allow a radius
         // of up to 0.5.
         const bool ok = f.Size("size", s.size) && f.Length("radius", s.radius) &&
                         f.Count("segments", s.segments, 1, 16) &&
                         f.Check(s.radius <= 0.5f * std::min({s.size.x, s.size.y, s.size.z}),
                                 "\"radius\" must be at most half the smallest side");
         return Ready(f, ok, s);
     }},
    {"cylinder",
     [](FieldReader& f) {
         CylinderShape s;
         const bool ok = f.Length("radius", s.radius) && f.Length("height", s.height) &&
                         f.Count("segments", s.segments, 3, kMaxSegments);
         return Ready(f, ok, s);
     }},
    {"wheel",
     [](FieldReader& f) {
         WheelShape s;
         const bool ok = f.Length("radius", s.radius) && f.Length("width", s.width) &&
                         f.Count("segments", s.segments, 3, kMaxSegments);
         return Ready(f, ok, s);
     }},
    {"sphere",
     [](FieldReader& f) {
         SphereShape s;
         // Two rings at least, since a single one would join pole to pole and enclose nothing.
         const bool ok = f.Length("radius", s.radius) && f.Count("rings", s.rings, 2, kMaxSegments) &&
                         f.Count("segments", s.segments, 3, kMaxSegments);
         return Ready(f, ok, s);
     }},
    {"cone",
     [](FieldReader& f) {
         ConeShape s;
         const bool ok = f.Length("radius", s.radius) && f.Length("height", s.height) &&
                         f.Count("segments", s.segments, 3, kMaxSegments);
         return Ready(f, ok, s);
     }},
    {"plane",
     [](FieldReader& f) {
         PlaneShape s;
         return Ready(f, f.Size("size", s.size), s);
     }},
    {"coin",
     [](FieldReader& f) {
         CoinShape s;
         const bool ok = f.Length("radius", s.radius) && f.Length("thickness", s.thickness) &&
                         f.Count("segments", s.segments, 3, kMaxSegments);
         return Ready(f, ok, s);
     }},
    {"arrow",
     [](FieldReader& f) {
         ArrowShape s;
         // Thickness alone may be left out, and then keeps the value the struct gives it.
         const bool ok =
             f.Length("length", s.length) && f.Length("width", s.width) && f.Length("thickness", s.thickness, false);
         return Ready(f, ok, s);
     }},
}};

struct ShapeBuilder {
    // With radius 0 each axis has two positions, so a box is six quads with 24 vertices, four to a
    // face.
    MeshData operator()(const BoxShape& s) const { return RoundedBox(s.size, 0.0f, 1); }
    MeshData operator()(const RoundedBoxShape& s) const {
        return RoundedBox(s.size, s.radius, std::max(s.segments, 1));
    }
    MeshData operator()(const CylinderShape& s) const { return Cylinder(s.radius, s.height, AtLeast3(s.segments)); }
    MeshData operator()(const WheelShape& s) const { return Wheel(s.radius, s.width, AtLeast3(s.segments)); }
    MeshData operator()(const SphereShape& s) const {
        return Sphere(s.radius, std::max(s.rings, 2), AtLeast3(s.segments));
    }
    MeshData operator()(const ConeShape& s) const { return Cone(s.radius, s.height, AtLeast3(s.segments)); }
    MeshData operator()(const PlaneShape& s) const { return Plane(s.size); }
    MeshData operator()(const CoinShape& s) const { return Coin(s.radius, s.thickness, AtLeast3(s.segments)); }
    MeshData operator()(const ArrowShape& s) const { return Arrow(s.length, s.width, s.thickness); }
};

}  // namespace

MeshData BuildShape(const ShapeDesc& desc) { return std::visit(ShapeBuilder{}, desc); }

std::size_t ShapeHash::operator()(const ShapeDesc& desc) const {
    // Every shape is a few floats and ints without padding: hash the bytes (FNV-1a).
    return std::visit(
        [&](const auto& shape) {
            // The kind is mixed in first, so a cylinder and a cone with the same numbers start
            // from different values. A shape that gained a string or vector could not be hashed
            // this way, as its bytes would hold addresses instead of contents.
            std::size_t hash = 14695981039346656037ull ^ desc.index();
            const auto* bytes = reinterpret_cast<const unsigned char*>(&shape);
            for (std::size_t i = 0; i < sizeof shape; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
            return hash;
        },
        desc);
}

Result<ShapeDesc> ParseShapeDesc(const nlohmann::json& json) {
    // The order of the tests matters: indexing a const object by a key it lacks is undefined, so
    // contains comes before it.
    if (!json.is_object() || !json.contains("shape") || !json["shape"].is_string())
        return Fail("a shape must be an object naming its \"shape\", such as {\"shape\":\"box\",\"size\":[1,1,1]}");
    const std::string& name = json["shape"].get_ref<const std::string&>();
    // Collects the names passed over during the search; when no shape matches, it holds the full
    // list for the message.
    std::string known;
    for (const auto& [shapeName, parse] : kShapeParsers) {
        if (shapeName == name) {
            std::string error;
            FieldReader fields(json, shapeName, error);
            if (auto desc = parse(fields)) return *desc;
            return Fail(error);
        }
        known += (known.empty() ? "" : ", ") + std::string(shapeName);
    }
    return Fail("unknown shape \"" + name + "\" (known: " + known + ")");
}

}  // namespace platform::geometry

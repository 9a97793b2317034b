/*
 * Builds meshes from shape descriptors and measures them: index ranges, unit normals, UVs,
 * winding, bounds, closedness and volume. A table of cases feeds one parameterised test, in which
 * BuildShape makes the mesh and the helpers measure it through its positions and triangle list.
 * The helpers index vertices unchecked, so that test validates the indices before it calls them.
 * The remaining tests fix the winding convention, details of single shapes, how Append transforms
 * and joins meshes, and how ParseShapeDesc reads JSON or explains why it cannot.
 */
#include "platform/geometry/shapes.h"

#include <cmath>
#include <map>
#include <tuple>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

namespace platform::geometry {
namespace {

constexpr float kPi = glm::pi<float>();

struct Bounds {
    // Starts inside out, so the first vertex replaces both corners; a mesh without vertices leaves
    // min above max.
    glm::vec3 min{1e9f};
    glm::vec3 max{-1e9f};
};

Bounds BoundsOf(const MeshData& mesh) {
    Bounds b;
    for (const Vertex& v : mesh.vertices) {
        b.min = glm::min(b.min, v.position);
        b.max = glm::max(b.max, v.position);
    }
    return b;
}

// Vertices split for hard edges or UV seams are one point of the surface.
std::vector<int> WeldedIds(const MeshData& mesh) {
    std::map<std::tuple<long, long, long>, int> ids;
    std::vector<int> out;
    for (const Vertex& v : mesh.vertices) {
        // Positions snap to a 1e-4 grid, so 0.30001 and 0.3 both give 3000 and rounding noise does
        // not split a point. Detail finer than the grid would merge too.
        const auto key = std::make_tuple(std::lround(v.position.x * 1e4f), std::lround(v.position.y * 1e4f),
                                         std::lround(v.position.z * 1e4f));
        // The size is read before the insertion, so new points get 0, 1, 2 and so on, while a
        // known key keeps its first id: positions A, B, A give 0, 1, 0.
        out.push_back(ids.emplace(key, static_cast<int>(ids.size())).first->second);
    }
    return out;
}

// Closed and consistently wound: every edge is used once in each direction.
::testing::AssertionResult IsClosed(const MeshData& mesh) {
    const std::vector<int> id = WeldedIds(mesh);
    std::map<std::pair<int, int>, int> directed;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        for (std::size_t e = 0; e < 3; ++e) {
            const int a = id[mesh.indices[t + e]], b = id[mesh.indices[t + (e + 1) % 3]];
            // Needed because a lone triangle a, a, b would otherwise pass as closed: its edges
            // a-a, a-b and b-a each find their reverse used once.
            if (a == b) return ::testing::AssertionFailure() << "degenerate triangle " << t / 3;
            ++directed[{a, b}];
        }
    }
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        // A missing reverse is an open border, as round a plane. A flipped neighbour uses the
        // shared edge twice in one direction, which gives a count of 2.
        if (count != 1 || back == directed.end() || back->second != 1) {
            return ::testing::AssertionFailure() << "edge " << edge.first << "-" << edge.second << " used " << count
                                                 << " times, reverse " << (back == directed.end() ? 0 : back->second);
        }
    }
    return ::testing::AssertionSuccess();
}

// Positive when the front faces point outward (divergence theorem).
float SignedVolume(const MeshData& mesh) {
    double sum = 0.0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const glm::vec3 a = mesh.vertices[mesh.indices[t]].position, b = mesh.vertices[mesh.indices[t + 1]].position,
                        c = mesh.vertices[mesh.indices[t + 2]].position;
        // Each triangle spans a tetrahedron with the origin, negative where the face looks towards
        // it, so the origin may lie outside the mesh. FrontNormal must keep the length of the
        // cross product, twice the area. For the 1x2x3 box the face at x = 0.5 adds 0.5 * 12 / 6 =
        // 1, and the six faces add up to 6.
        sum += glm::dot(a, FrontNormal(a, b, c)) / 6.0;
    }
    return static_cast<float>(sum);
}

struct ShapeCase {
    const char* name;
    ShapeDesc desc;
    glm::vec3 half;  // expected bounds are -half..half (a plane has half.y = 0)
    bool closed;
    bool convex;
    float volume;  // 0: only checked to be inside the bounds' volume
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

// The roundedBox volume is its 0.6 x 1.6 x 2.6 core, a 0.2 slab on both sides of each axis (hence
// 0.4), the twelve quarter-round edges as one full cylinder per axis, and the eight corners as one
// sphere: about 5.80 against 6 with sharp edges. With radius 0.5 on a unit cube nothing but the
// sphere is left, pi / 6.
const ShapeCase kShapes[] = {
    {"box", BoxShape{{1, 2, 3}}, {0.5f, 1, 1.5f}, true, true, 6.0f},
    {"roundedBox",
     RoundedBoxShape{{1, 2, 3}, 0.2f, 4},
     {0.5f, 1, 1.5f},
     true,
     true,
     0.6f * 1.6f * 2.6f + 0.4f * (0.6f * 1.6f + 1.6f * 2.6f + 0.6f * 2.6f) + kPi * 0.04f * (0.6f + 1.6f + 2.6f) +
         4.0f / 3.0f * kPi * 0.008f},
    {"roundedBoxAllRound", RoundedBoxShape{{1, 1, 1}, 0.5f, 4}, {0.5f, 0.5f, 0.5f}, true, true, kPi / 6.0f},
    {"cylinder", CylinderShape{0.5f, 2.0f, 32}, {0.5f, 1, 0.5f}, true, true, kPi * 0.25f * 2.0f},
    {"wheel", WheelShape{0.3f, 0.2f, 32}, {0.1f, 0.3f, 0.3f}, true, false, 0},
    {"sphere", SphereShape{0.5f, 16, 32}, {0.5f, 0.5f, 0.5f}, true, true, 4.0f / 3.0f * kPi * 0.125f},
    {"cone", ConeShape{0.5f, 1.0f, 32}, {0.5f, 0.5f, 0.5f}, true, true, kPi * 0.25f / 3.0f},
    {"plane", PlaneShape{{4, 6}}, {2, 0, 3}, false, false, 0},
    {"coin", CoinShape{0.5f, 0.1f, 32}, {0.5f, 0.5f, 0.05f}, true, false, 0},
    {"arrow", ArrowShape{1.0f, 0.5f, 0.1f}, {0.25f, 0.05f, 0.5f}, true, false, 0},
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, IsAWellFormedSurfaceOfTheRequestedSize) {
    const ShapeCase& c = GetParam();
    const MeshData mesh = BuildShape(c.desc);
    // These checks stop the test at once: an empty mesh would pass the loops below unexamined, and
    // a partial triangle or an index past the end would make them read out of range.
    ASSERT_GT(mesh.TriangleCount(), 0u);
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (const std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());

    for (const Vertex& v : mesh.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        EXPECT_GE(v.uv.x, 0.0f);
        EXPECT_LE(v.uv.x, 1.0f);
        EXPECT_GE(v.uv.y, 0.0f);
        EXPECT_LE(v.uv.y, 1.0f);
    }

    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Vertex &a = mesh.vertices[mesh.indices[t]], &b = mesh.vertices[mesh.indices[t + 1]],
                     &c2 = mesh.vertices[mesh.indices[t + 2]];
        const glm::vec3 face = FrontNormal(a.position, b.position, c2.position);
        // The shading normals lean the same way as the face they shade.
        for (const Vertex* v : {&a, &b, &c2}) EXPECT_GT(glm::dot(face, v->normal), 0.0f) << "triangle " << t / 3;
        // On a convex body around the origin, an outward face points the same way as the vector to
        // its centre. The plane is excluded because it contains the origin, which makes this
        // product 0.
        if (c.convex) {
            const glm::vec3 centre = (a.position + b.position + c2.position) / 3.0f;
            EXPECT_GT(glm::dot(face, centre), 0.0f) << "triangle " << t / 3 << " faces inward";
        }
    }

    const Bounds bounds = BoundsOf(mesh);
    for (int k = 0; k < 3; ++k) {
        // Round shapes reach the bounds on both axes because 32 sides divide by 4. A 30-sided
        // circle of radius 0.5 with a vertex on one axis would reach just 0.497 on the other.
        EXPECT_NEAR(bounds.min[k], -c.half[k], 1e-5f) << "axis " << k;
        EXPECT_NEAR(bounds.max[k], c.half[k], 1e-5f) << "axis " << k;
    }

    if (c.closed) {
        EXPECT_TRUE(IsClosed(mesh));
        const float volume = SignedVolume(mesh);
        if (c.volume > 0.0f) {
            // Flat facets cut inside the true curve: a 32-sided cylinder holds about 0.6% less
            // than the formula, well within the 2% allowed.
            EXPECT_NEAR(volume, c.volume, 0.02f * c.volume);
        } else {
            EXPECT_GT(volume, 0.0f);
            EXPECT_LT(volume, 8.0f * c.half.x * c.half.y * c.half.z);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ShapesTest, FrontFacesAreCounterClockwiseSeenFromOutsideInLeftHandedSpace) {
    // From above, with +Z up the screen, +X is to the right: (0,0,0) -> (1,0,0) -> (0,0,1)
    // goes right then up, counter-clockwise, so it faces up.
    const glm::vec3 n = glm::normalize(FrontNormal({0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);

    const MeshData plane = BuildShape(PlaneShape{{1, 1}});
    for (std::size_t t = 0; t < plane.indices.size(); t += 3) {
        EXPECT_GT(FrontNormal(plane.vertices[plane.indices[t]].position, plane.vertices[plane.indices[t + 1]].position,
                              plane.vertices[plane.indices[t + 2]].position)
                      .y,
                  0.0f);
    }
}

TEST(ShapesTest, WheelAndCoinSinkTheirCentresAlongTheirAxes) {
    // Seen along the axis, the middle of the face sits deeper than the outer band.
    const auto depthAtCentreAndRim = [](const MeshData& mesh, int axis) {
        float centre = 0.0f, rim = 0.0f;
        for (const Vertex& v : mesh.vertices) {
            glm::vec3 radial = v.position;
            radial[axis] = 0.0f;
            // With the axis component zeroed, the length is the distance from the axis. If no
            // vertex lies on the axis, centre stays 0 and the checks against 0 below fail.
            if (glm::length(radial) < 1e-5f) centre = std::max(centre, v.position[axis]);
            rim = std::max(rim, v.position[axis]);
        }
        return std::make_pair(centre, rim);
    };
    const auto [hub, tyre] = depthAtCentreAndRim(BuildShape(WheelShape{0.3f, 0.2f, 24}), 0);
    EXPECT_LT(hub, tyre);
    EXPECT_GT(hub, 0.0f);
    const auto [face, rim] = depthAtCentreAndRim(BuildShape(CoinShape{0.5f, 0.1f, 24}), 2);
    EXPECT_LT(face, rim);
    EXPECT_GT(face, 0.0f);
}

TEST(ShapesTest, ArrowPointsAlongPlusZ) {
    const MeshData arrow = BuildShape(ArrowShape{2.0f, 1.0f, 0.2f});
    for (const Vertex& v : arrow.vertices) {
        if (v.position.z > 0.999f) {
            EXPECT_NEAR(v.position.x, 0.0f, 1e-6f);  // the tip
        }
        if (v.position.z < -0.999f) {
            // The arrow is 2 long and 1 wide, so its ends are at z = -1 and 1 and its widest half
            // is 0.5; the tail must stay under half of that.
            EXPECT_LT(std::abs(v.position.x), 0.25f);  // the narrow tail
        }
    }
}

TEST(ShapesTest, AppendMovesPartsAndKeepsThemFrontFacingWhenMirrored) {
    const MeshData box = BuildShape(BoxShape{{1, 1, 1}});
    MeshData batch;
    Append(batch, box, glm::translate(glm::mat4(1.0f), {10, 0, 0}));
    Append(batch, box, glm::scale(glm::mat4(1.0f), {-2, 1, 1}));
    ASSERT_EQ(batch.vertices.size(), 2 * box.vertices.size());
    ASSERT_EQ(batch.indices.size(), 2 * box.indices.size());
    // Indices of the second part are shifted by the vertices already in the batch. The first index
    // must stay first, so turning a mirrored triangle round may swap just its other two corners.
    EXPECT_EQ(batch.indices[box.indices.size()], box.indices[0] + box.vertices.size());
    EXPECT_FLOAT_EQ(batch.vertices[0].position.x, box.vertices[0].position.x + 10.0f);

    EXPECT_TRUE(IsClosed(batch));
    // This is what catches a missing flip: a box mirrored without one is still closed, but counts
    // as -2 and makes the sum -1.
    EXPECT_NEAR(SignedVolume(batch), 1.0f + 2.0f, 1e-4f);
}

TEST(ShapesTest, AppendTurnsNormalsByTheInverseTranspose) {
    // A sphere stretched to an ellipsoid: its normals follow the gradient of x²/4 + y² + z².
    MeshData ellipsoid;
    Append(ellipsoid, BuildShape(SphereShape{1.0f, 8, 16}), glm::scale(glm::mat4(1.0f), {2, 1, 1}));
    for (const Vertex& v : ellipsoid.vertices) {
        // Where the sphere's normal is (0.707, 0.707, 0), this gives (0.447, 0.894, 0). Scaling
        // the normal like a position would give (0.894, 0.447, 0), a dot product of 0.8.
        const glm::vec3 expected = glm::normalize(glm::vec3(v.position.x / 4.0f, v.position.y, v.position.z));
        EXPECT_GT(glm::dot(v.normal, expected), 0.9999f) << v.position.x << " " << v.position.y;
    }
}

TEST(ShapesTest, ParsesTemplateFieldsAndKeepsDefaultsForTheRest) {
    const auto wheel = ParseShapeDesc(nlohmann::json::parse(R"({"shape":"wheel","radius":0.3,"width":0.2})"));
    // The message is evaluated on failure alone, and the assertion returns before the result is
    // dereferenced.
    ASSERT_TRUE(wheel) << wheel.error();
    const auto& w = std::get<WheelShape>(*wheel);
    EXPECT_FLOAT_EQ(w.radius, 0.3f);
    EXPECT_FLOAT_EQ(w.width, 0.2f);
    // Compared with a default-built WheelShape, so a new default does not break the test.
    EXPECT_EQ(w.segments, WheelShape{}.segments);

    const auto box = ParseShapeDesc(nlohmann::json::parse(R"({"shape":"box","size":[1,2,3]})"));
    ASSERT_TRUE(box) << box.error();
    EXPECT_EQ(std::get<BoxShape>(*box).size, glm::vec3(1, 2, 3));

    const auto plane = ParseShapeDesc(nlohmann::json::parse(R"({"shape":"plane","size":[4,6]})"));
    ASSERT_TRUE(plane) << plane.error();
    EXPECT_EQ(std::get<PlaneShape>(*plane).size, glm::vec2(4, 6));
}

TEST(ShapesTest, ParsingReportsWhatIsWrong) {
    // Each text is valid JSON, so the refusal comes from ParseShapeDesc and not from the JSON
    // parser. A misspelt field is an error rather than a silent default, and a radius of 0.6
    // exceeds half of the side 1.
    const std::pair<const char*, const char*> cases[] = {
        {R"([1,2])", "must be an object"},
        {R"({"size":[1,1,1]})", "naming its \"shape\""},
        {R"({"shape":"tube"})", "unknown shape \"tube\""},
        {R"({"shape":"box"})", "box: missing \"size\""},
        {R"({"shape":"box","size":[1,2]})", "box: \"size\" must be an array of 3 positive numbers"},
        {R"({"shape":"box","size":[1,-2,3]})", "box: \"size\" must be an array of 3 positive numbers"},
        {R"({"shape":"cylinder","radius":-1,"height":1})", "cylinder: \"radius\" must be a positive number"},
        {R"({"shape":"cylinder","radius":"big","height":1})", "cylinder: \"radius\" must be a positive number"},
        {R"({"shape":"sphere","radius":1,"segments":2.5})", "sphere: \"segments\" must be a whole number"},
        {R"({"shape":"wheel","radius":0.3,"width":0.2,"raduis":1})", "wheel: unknown field \"raduis\""},
        {R"({"shape":"roundedBox","size":[1,1,1],"radius":0.6})", "at most half the smallest side"},
    };
    for (const auto& [text, message] : cases) {
        const auto shape = ParseShapeDesc(nlohmann::json::parse(text));
        EXPECT_FALSE(shape) << text;
        EXPECT_THAT(shape.error(), ::testing::HasSubstr(message)) << text;
    }
}

}  // namespace
}  // namespace platform::geometry

/*
 * Loads a small glTF fixture through LoadGltf and checks what comes back: part order, colours,
 * node transforms, winding and normals, all in the engine's mirrored space. The failure test
 * derives damaged copies of the same fixture, writes them to the temporary directory and expects
 * an error value whose text names the problem. Numbers in the assertions depend on the fixture's
 * geometry and element order, so changing the fixture means changing them too.
 */
#include "platform/render/gltf_loader.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "platform/geometry/shapes.h"

using namespace platform::geometry;

namespace platform::render {
namespace {

using ::testing::HasSubstr;

// A red unit cube under two nodes (translated, then turned 90 degrees about +Y in glTF's
// frame) and a half-transparent blue triangle facing +Z with neither normals nor indices.
const std::filesystem::path kCube = std::filesystem::path(KELVARO_FIXTURES_DIR) / "render" / "cube.gltf";

// Allows 1e-5 per component because a quarter turn in floating point rarely gives exact zeros and
// ones; all three components are reported even if the first is off.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(GltfLoaderTest, LoadsPartsWithColoursAndNodeTransformsInOurSpace) {
    const auto model = LoadGltf(kCube);
    ASSERT_TRUE(model) << model.error();
    ASSERT_EQ(model->parts.size(), 2u);
    const auto& cube = model->parts[0];
    const auto& flag = model->parts[1];
    EXPECT_EQ(cube.baseColor, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(flag.baseColor, glm::vec4(0, 0, 1, 0.5f));

    // glTF (1,2,3) + (0,0,2), its +Z turned to glTF +X: with X mirrored that is (-1,2,5), facing -X.
    ExpectNear(glm::vec3(cube.transform * glm::vec4(0, 0, 0, 1)), {-1, 2, 5});
    // A second point is needed to pin the rotation: minus the origin's (-1,2,5) it leaves
    // (-1,0,0), so local +Z points to -X.
    ExpectNear(glm::vec3(cube.transform * glm::vec4(0, 0, 1, 1)), {-2, 2, 5});
    // The transform stays exactly identity, so the mirror must be in the vertex data, not here.
    EXPECT_EQ(flag.transform, glm::mat4(1.0f));
}

TEST(GltfLoaderTest, TrianglesFaceOutwardByOurWindingAfterTheMirror) {
    const auto model = LoadGltf(kCube);
    ASSERT_TRUE(model) << model.error();

    const MeshData& cube = model->parts[0].mesh;
    // Four vertices for each of six faces, so corners are not shared and each face keeps flat
    // normals; two triangles a face give 36 indices.
    ASSERT_EQ(cube.vertices.size(), 24u);
    ASSERT_EQ(cube.indices.size(), 36u);
    for (std::size_t t = 0; t < cube.indices.size(); t += 3) {
        const Vertex &a = cube.vertices[cube.indices[t]], &b = cube.vertices[cube.indices[t + 1]],
                     &c = cube.vertices[cube.indices[t + 2]];
        const glm::vec3 face = FrontNormal(a.position, b.position, c.position);
        // The corner sum is three times the triangle's centroid, which points outward for a cube
        // centred on the origin. On a face at x = 0.5 the sum has x = 1.5, so an outward normal
        // gives a positive dot product.
        EXPECT_GT(glm::dot(face, a.position + b.position + c.position), 0.0f) << "triangle " << t / 3;
        EXPECT_GT(glm::dot(face, a.normal), 0.0f) << "triangle " << t / 3;
    }

    // The triangle that faces glTF's +Z (the model's front) still faces +Z, with the normals
    // the loader computed for it, and its glTF +X corner is on our -X.
    const MeshData& flag = model->parts[1].mesh;
    // Indices are generated in file order.
    ASSERT_EQ(flag.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    ExpectNear(flag.vertices[1].position, {-1, 0, 0});
    ExpectNear(
        glm::normalize(FrontNormal(flag.vertices[0].position, flag.vertices[1].position, flag.vertices[2].position)),
        {0, 0, 1});
    for (const Vertex& v : flag.vertices) ExpectNear(v.normal, {0, 0, 1});
}

TEST(GltfLoaderTest, ReportsUnreadableAndInconsistentFiles) {
    const auto broken = [](const char* name, auto change) {
        // Parsed afresh on each call, so one case's damage never carries into the next.
        nlohmann::json doc = nlohmann::json::parse(std::ifstream(kCube));
        change(doc);
        const auto file = std::filesystem::path(::testing::TempDir()) / name;
        std::ofstream(file) << doc.dump();
        return file;
    };
    // Every damaged file is written while this table is built, before the first load, so the names
    // must differ. The cycle case makes node 0 a child of node 1, which must end in an error, not
    // endless recursion.
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {"/no/such/model.gltf", "/no/such/model.gltf"},
        {broken("past_buffer.gltf", [](auto& d) { d["accessors"][0]["count"] = 1000; }), "reaches past its buffer"},
        {broken("bad_index.gltf",
                [](auto& d) {
                    d["accessors"][3]["count"] = 2;
                    d["meshes"][1]["primitives"][0]["indices"] = 2;
                }),
         "index past its vertices"},
        {broken("cycle.gltf", [](auto& d) { d["nodes"][1]["children"] = {0}; }), "appears twice"},
        {broken("no_position.gltf", [](auto& d) { d["meshes"][1]["primitives"][0]["attributes"].erase("POSITION"); }),
         "has no POSITION"},
    };
    for (const auto& [file, message] : cases) {
        const auto model = LoadGltf(file);
        EXPECT_FALSE(model) << file;
        EXPECT_THAT(model.error(), HasSubstr(message)) << file;
    }

    // Malformed JSON must come back as an error naming the file; an escaping parser exception
    // would fail the test.
    const auto text = std::filesystem::path(::testing::TempDir()) / "not_json.gltf";
    std::ofstream(text) << "{ this is not json";
    const auto model = LoadGltf(text);
    EXPECT_FALSE(model);
    EXPECT_THAT(model.error(), HasSubstr(text.string()));
}

}  // namespace
}  // namespace platform::render

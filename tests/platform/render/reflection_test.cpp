// Mirror images for glossy floors: an upside-down mesh placed at the mirrored world is the
// original's mirror image, still front-facing, and lit by the original's normals.
#include "platform/render/reflection.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <gtest/gtest.h>

#include "platform/geometry/shapes.h"

using namespace platform::geometry;

namespace {

using platform::geometry::BuildShape;
using platform::geometry::FrontNormal;

glm::vec3 Apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }
glm::vec3 Mirror(glm::vec3 p, float height) { return {p.x, 2.0f * height - p.y, p.z}; }

TEST(Reflection, AnUpsideDownMeshAtTheMirroredWorldIsTheMirrorImageLitAsTheOriginal) {
    // A turned, stretched car-like shape standing on a plane at 0.16 m.
    const auto mesh = BuildShape(platform::geometry::ConeShape{0.8f, 1.5f, 12});
    const auto image = platform::render::UpsideDown(mesh);
    const float height = 0.16f;
    const glm::mat4 world = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), {1.0f, 0.9f, -2.0f}), 0.7f, {0, 1, 0}),
                                       {1.0f, 1.3f, 2.0f});
    const glm::mat4 imageWorld = platform::render::MirroredWorld(world, height);
    EXPECT_GT(glm::determinant(glm::mat3(imageWorld)), 0.0f) << "no mirroring left for the rasteriser to undo";
    ASSERT_EQ(image.indices.size(), mesh.indices.size());
    const glm::mat3 normals = glm::inverseTranspose(glm::mat3(world));
    const glm::mat3 imageNormals = glm::inverseTranspose(glm::mat3(imageWorld));
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        glm::vec3 o[3], a[3], b[3];
        for (int k = 0; k < 3; ++k) {
            o[k] = Apply(world, mesh.vertices[mesh.indices[t + k]].position);
            a[k] = Mirror(o[k], height);
            b[k] = Apply(imageWorld, image.vertices[image.indices[t + k]].position);
        }
        // The same triangle, mirrored, with the corners in the other order: its front is the
        // mirror of the original's front.
        EXPECT_LT(glm::distance(a[0], b[0]) + glm::distance(a[1], b[2]) + glm::distance(a[2], b[1]), 1e-4f) << t;
        const glm::vec3 front = glm::normalize(FrontNormal(b[0], b[1], b[2]));
        EXPECT_GT(glm::dot(front, glm::normalize(Mirror(FrontNormal(o[0], o[1], o[2]), 0.0f))), 0.999f) << t;
    }
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const glm::vec3 lit = glm::normalize(normals * mesh.vertices[v].normal);
        EXPECT_LT(glm::distance(glm::normalize(imageNormals * image.vertices[v].normal), lit), 1e-4f) << v;
    }
}

}  // namespace

#pragma once
// Mirror images for a glossy floor. A PlanarReflection draws every mesh under its sources a
// second time, upside down below the horizontal plane at its object's height; the floor over
// them is a see-through material marked "mirror", which the renderer draws over the images
// before anything that needs to find the floor (the neon's projector, see-through things).
// Nothing opaque may lie between the floor and the images, and the sources must stand above
// the plane.
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/geometry/mesh_data.h"
#include "platform/runtime/registry.h"

namespace platform {

class PlanarReflection : public Component {
public:
    static constexpr std::string_view TypeName = "PlanarReflection";
    static void Reflect(TypeBuilder<PlanarReflection>& type);
    void OnEnable() override;
    void OnDisable() override;

    std::vector<Ref<GameObject>> sources;
    Color tint{1.0f};  // multiplies the images' colour and glow: a floor reflects less than a mirror
    float height() const;  // of the plane, in the world
};

namespace render {

// `mesh` turned upside down (y negated) with its triangles reversed, so they stay front-facing,
// and its normals kept: drawn at MirroredWorld, it is lit as the original is.
geometry::MeshData UpsideDown(const geometry::MeshData& mesh);

// Where a mesh turned UpsideDown is drawn to show the mirror image, in the plane y = height, of
// the original drawn at `world`.
glm::mat4 MirroredWorld(const glm::mat4& world, float height);

}  // namespace render
}  // namespace platform

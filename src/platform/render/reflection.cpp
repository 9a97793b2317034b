/*
 * Supplies the geometry of floor reflections: a mesh flipped in y, and the matrix that places it
 * as the mirror image. Switching the component on or off reports a drawn change to the engine.
 */
#include "platform/render/reflection.h"

#include <utility>

#include <glm/ext/matrix_transform.hpp>

#include "platform/render/components.h"
#include "platform/runtime/engine.h"

namespace platform {

void PlanarReflection::Reflect(TypeBuilder<PlanarReflection>& type) {
    type.Field("sources", &PlanarReflection::sources).Field("tint", &PlanarReflection::tint);
}

void PlanarReflection::OnEnable() { engine().NoteDrawnChange(); }
void PlanarReflection::OnDisable() { engine().NoteDrawnChange(); }

float PlanarReflection::height() const { return transform().position().y; }

namespace render {

geometry::MeshData UpsideDown(const geometry::MeshData& mesh) {
    geometry::MeshData out = mesh;
    for (geometry::Vertex& v : out.vertices) v.position.y = -v.position.y;
    // Negating y reverses the winding; swapping two corners of each triangle restores it.
    for (std::size_t i = 0; i + 2 < out.indices.size(); i += 3) std::swap(out.indices[i + 1], out.indices[i + 2]);
    return out;
}

glm::mat4 MirroredWorld(const glm::mat4& world, float height) {
    const glm::mat4 flip = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));
    // Read right to left: the first flip undoes UpsideDown, `world` places the mesh, and the rest
    // maps y to 2 * height - y. With height 1, a point at 3 lands at -1.
    return glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 2.0f * height, 0.0f)) * flip * world * flip;
}

}  // namespace render
}  // namespace platform

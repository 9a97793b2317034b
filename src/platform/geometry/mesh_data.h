#pragma once
// CPU-side geometry: one indexed triangle list, as the renderer uploads it and physics hulls it.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace platform::geometry {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
};

// Triangles wind counter-clockwise seen from outside, in the game's left-handed
// space (+X right, +Y up, +Z forward).
struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t TriangleCount() const { return indices.size() / 3; }
};

}  // namespace platform::geometry

/*
 * Hands out ids for meshes and textures and keeps their sizes and bounds, without touching GL.
 * Removing an entry does not hand its id back for reuse, so a stale id finds nothing. Lookups give
 * null for an unknown id, and a returned pointer holds until that entry is removed, even as others
 * are added.
 */
#include "platform/render/gl/resource_registry.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace platform::render::gl {

namespace {

// The sphere is centred on the box, so it needs a second pass once the box is known, and it may be
// larger than the tightest sphere. Vertices at x = 0 and x = 4 give centre 2 and radius 2. Without
// vertices the bounds stay zero.
MeshInfo Describe(const geometry::MeshData& mesh) {
    MeshInfo info;
    info.indexCount = static_cast<std::uint32_t>(mesh.indices.size());
    if (mesh.vertices.empty()) return info;
    glm::vec3 low = mesh.vertices.front().position;
    glm::vec3 high = low;
    for (const geometry::Vertex& v : mesh.vertices) {
        low = glm::min(low, v.position);
        high = glm::max(high, v.position);
    }
    info.center = (low + high) * 0.5f;
    info.low = low;
    info.high = high;
    for (const geometry::Vertex& v : mesh.vertices) info.radius = std::max(info.radius, glm::distance(v.position, info.center));
    return info;
}

template <typename Map>
auto* Find(Map& map, std::uint32_t id) {
    const auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

bool IsWellFormed(const Image& image) {
    // Widened before multiplying, so large dimensions do not overflow int.
    const auto pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    return !image.Empty() && image.rgba.size() == pixels * 4;
}

MeshId ResourceRegistry::AddMesh(const geometry::MeshData& mesh) {
    const MeshId id{_nextMesh++};
    _meshes.emplace(id.value, Describe(mesh));
    return id;
}

bool ResourceRegistry::RemoveMesh(MeshId mesh) { return _meshes.erase(mesh.value) > 0; }

const MeshInfo* ResourceRegistry::Mesh(MeshId mesh) const { return Find(_meshes, mesh.value); }

TextureId ResourceRegistry::AddTexture(const Image& image) {
    return AddTexture(IsWellFormed(image) ? glm::ivec2(image.width, image.height) : glm::ivec2(1));
}

TextureId ResourceRegistry::AddTexture(glm::ivec2 size) {
    const TextureId id{_nextTexture++};
    // Each axis is at least 1, so 0x64 is kept as 1x64 and dividing by a size never meets zero.
    _textures.emplace(id.value, TextureInfo{glm::max(size, glm::ivec2(1))});
    return id;
}

bool ResourceRegistry::ResizeTexture(TextureId texture, glm::ivec2 size) {
    TextureInfo* info = Find(_textures, texture.value);
    if (info != nullptr) info->size = glm::max(size, glm::ivec2(1));
    return info != nullptr;
}

bool ResourceRegistry::RemoveTexture(TextureId texture) { return _textures.erase(texture.value) > 0; }

const TextureInfo* ResourceRegistry::Texture(TextureId texture) const { return Find(_textures, texture.value); }

}  // namespace platform::render::gl

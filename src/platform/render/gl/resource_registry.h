#pragma once
// Ids and GPU-independent facts about uploaded meshes and textures: what planning a frame
// needs (triangle counts, bounds, texture sizes). Both renderers keep one.
#include <cstdint>
#include <unordered_map>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/render/renderer.h"

namespace platform::render::gl {

struct MeshInfo {
    std::uint32_t indexCount = 0;
    glm::vec3 center{0.0f};  // bounding sphere in mesh space
    float radius = 0.0f;
    glm::vec3 low{0.0f}, high{0.0f};  // bounding box in mesh space

    std::uint32_t Triangles() const { return indexCount / 3; }
};

struct TextureInfo {
    glm::ivec2 size{0};
};

// Non-empty, with width * height * 4 bytes; other images stand for one white texel.
bool IsWellFormed(const Image& image);

class ResourceRegistry {
public:
    MeshId AddMesh(const geometry::MeshData& mesh);
    bool RemoveMesh(MeshId mesh);  // false when the id is unknown
    const MeshInfo* Mesh(MeshId mesh) const;

    TextureId AddTexture(const Image& image);
    TextureId AddTexture(glm::ivec2 size);  // one to be filled in later
    bool ResizeTexture(TextureId texture, glm::ivec2 size);  // false when the id is unknown
    bool RemoveTexture(TextureId texture);
    const TextureInfo* Texture(TextureId texture) const;

private:
    std::uint32_t _nextMesh = 1;
    std::uint32_t _nextTexture = 1;
    std::unordered_map<std::uint32_t, MeshInfo> _meshes;
    std::unordered_map<std::uint32_t, TextureInfo> _textures;
};

}  // namespace platform::render::gl

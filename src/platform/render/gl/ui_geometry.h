#pragma once
// UI quads turned into triangles on the CPU: 9-slice pieces, clip rects cut exactly (quads
// are axis-aligned, so every attribute is affine in position), and runs of quads that share
// a texture become one batch. Radial fill and distance-field coverage are left to the shader
// through per-vertex parameters, so they never break a batch.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/render/gl/resource_registry.h"
#include "platform/render/renderer.h"

namespace platform::render::gl {

struct UiVertex {
    glm::vec2 position{0.0f};  // back-buffer pixels, top-left origin
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
    glm::vec2 local{0.0f};  // position within the whole quad, 0..1, for the radial fill
    glm::vec4 params{0.0f};  // radial fill, sdf threshold, sdf smoothing, sdf on (1) / off (0)
};

struct UiBatch {
    TextureId texture;  // none: plain colour
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

struct UiGeometry {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<UiBatch> batches;
};

// Rebuilds `out` (keeping its capacity). Quads that end up with no area, no alpha or no fill
// are dropped; textures the registry does not know draw as plain colour.
void BuildUiGeometry(const std::vector<UiQuad>& quads, const ResourceRegistry& resources, UiGeometry& out);

}  // namespace platform::render::gl

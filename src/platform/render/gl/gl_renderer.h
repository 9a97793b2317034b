#pragma once
// The OpenGL renderer (3.3 core or ES 3.0, whichever context is current when it is made).
//
// Each camera draws into its own HDR target: sun shadow map, opaque batches, projectors,
// transparent meshes, particles, then bloom (half size) and light shafts (quarter size), and a composite
// into its viewport of the back buffer. The UI goes on top in one pass. What gets drawn is
// planned GL-free in draw_plan.h.
//
// Make it after the window's GL context and destroy it before the context goes.
#include <memory>

#include "platform/render/renderer.h"

namespace platform::render {

struct GlRendererOptions {
    int shadowMapSize = 2048;  // texels per side, at most 2048: the largest a frame may ask for
};

class GlRenderer final : public Renderer {
public:
    // Throws std::runtime_error when the current context is too old. The shader programs are
    // built when first drawn with, so one that fails throws from that Render or WarmUp.
    explicit GlRenderer(const GlRendererOptions& options = {});
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    MeshId UploadMesh(const geometry::MeshData& mesh) override;
    void ReleaseMesh(MeshId mesh) override;
    TextureId UploadTexture(const Image& image, bool linear, bool mipmaps) override;
    void ReleaseTexture(TextureId texture) override;
    TextureId CreateTexture(glm::ivec2 size, bool linear, Texels texels) override;
    void UpdateTexture(TextureId texture, glm::ivec2 at, const Image& image) override;
    void ResizeTexture(TextureId texture, glm::ivec2 size) override;

    void Render(const Frame& frame) override;
    Image ReadPixels() const override;
    Stats LastFrameStats() const override;
    DeviceMemory Memory() const override;
    bool WarmUp() override;

private:
    class Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform::render

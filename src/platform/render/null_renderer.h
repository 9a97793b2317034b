#pragma once
// The headless device: no GPU. It takes every call, hands out ids like the GL renderer and
// reports the draw calls and triangles the GL renderer would issue for the same frame (it
// counts the same plan). ReadPixels gives a black image of the last frame's size.
#include "platform/render/gl/draw_plan.h"
#include "platform/render/gl/resource_registry.h"
#include "platform/render/renderer.h"

namespace platform::render {

class NullRenderer final : public Renderer {
public:
    // The largest shadow map, as in GlRenderer: its size only changes how the sun's view is fitted.
    explicit NullRenderer(int shadowMapSize = 2048);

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
    // What the last Render planned.
    const gl::FramePlan& plan() const { return _plan; }

private:
    int _shadowMapSize;
    gl::ResourceRegistry _registry;
    gl::FramePlan _plan;
    glm::ivec2 _size{0};
    Stats _stats;
};

}  // namespace platform::render

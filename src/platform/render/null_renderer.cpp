/*
 * Stands in for a GPU renderer by keeping only bookkeeping: uploads register a mesh or texture for
 * an id, and Render plans the frame against that registry and counts its draws. Pixel contents are
 * never stored.
 */
#include "platform/render/null_renderer.h"

namespace platform::render {

NullRenderer::NullRenderer(int shadowMapSize) : _shadowMapSize(gl::ShadowMapSize(shadowMapSize)) {}

MeshId NullRenderer::UploadMesh(const geometry::MeshData& mesh) { return _registry.AddMesh(mesh); }

void NullRenderer::ReleaseMesh(MeshId mesh) { _registry.RemoveMesh(mesh); }

// Filtering and mipmaps would change only how texels look, so both flags are ignored.
TextureId NullRenderer::UploadTexture(const Image& image, bool /*linear*/, bool /*mipmaps*/) {
    return _registry.AddTexture(image);
}

void NullRenderer::ReleaseTexture(TextureId texture) { _registry.RemoveTexture(texture); }

void NullRenderer::Render(const Frame& frame) {
    // Cleared before the early return, so a frame without area reports zero draws rather than the
    // previous counts.
    _stats = {};
    _size = glm::max(frame.size, glm::ivec2(0));
    if (_size.x == 0 || _size.y == 0) return;
    // The constructor's size is a ceiling: a frame may ask for a smaller shadow map, not a larger
    // one.
    gl::PlanFrame(frame, _registry, std::min(_shadowMapSize, gl::ShadowMapSize(frame.shadowMapSize)), _plan);
    _stats = gl::CountDraws(_plan, frame, _registry);
}

Image NullRenderer::ReadPixels() const {
    Image image;
    image.width = _size.x;
    image.height = _size.y;
    image.rgba.resize(static_cast<std::size_t>(_size.x) * static_cast<std::size_t>(_size.y) * 4, 0);
    // Starts at 3 to touch only alpha bytes, making the black opaque.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

Stats NullRenderer::LastFrameStats() const { return _stats; }

TextureId NullRenderer::CreateTexture(glm::ivec2 size, bool /*linear*/, Texels /*texels*/) {
    return _registry.AddTexture(size);
}

void NullRenderer::UpdateTexture(TextureId /*texture*/, glm::ivec2 /*at*/, const Image& /*image*/) {}

void NullRenderer::ResizeTexture(TextureId texture, glm::ivec2 size) { _registry.ResizeTexture(texture, size); }

// Nothing is kept on a device that draws nothing.
DeviceMemory NullRenderer::Memory() const { return {}; }

}  // namespace platform::render

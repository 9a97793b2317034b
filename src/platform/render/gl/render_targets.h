#pragma once
// Off-screen targets of one camera, sized from its plan and kept between frames; they are
// only made again when the viewport or the effects change.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gl/gl_api.h"
#include <glm/vec2.hpp>

#include "platform/render/gl/draw_plan.h"
#include "platform/render/gl/gl_objects.h"

namespace platform::render::gl {

struct PixelFormat {
    GLint internalFormat = GL_RGBA8;
    GLenum format = GL_RGBA;
    GLenum type = GL_UNSIGNED_BYTE;
    std::size_t texelBytes = 4;  // what the device keeps per texel
};

// A texture (linear, clamped) with a framebuffer that draws into it.
struct ColorTarget {
    ColorTarget(glm::ivec2 size, const PixelFormat& pixels);

    Texture texture;
    Framebuffer framebuffer;
    glm::ivec2 size;
    std::size_t bytes;
};

// A 16-bit depth texture (clamped) with a depth-only framebuffer, compared when sampled: a
// shadow map. Sixteen bits hold the sun's box to a few millimetres, and halve its memory.
struct ShadowTarget {
    explicit ShadowTarget(glm::ivec2 size);

    Texture texture;
    Framebuffer framebuffer;
    glm::ivec2 size;
    std::size_t bytes;
};

// A 1x1 texture of one colour (a stand-in for an absent texture or effect).
Texture SolidTexture(std::array<std::uint8_t, 4> rgba);

// Binds one of our own textures to `unit`, sampled with the texture's own settings.
void BindTarget(GLuint unit, GLuint texture);

class CameraTargets {
public:
    void Fit(const CameraPlan& plan, const PixelFormat& hdr);

    GLuint Color() const { return _color->texture.Name(); }
    GLuint Depth() const { return _depth->Name(); }
    GLuint SceneFramebuffer() const { return _scene->Name(); }
    // Colour only, so projectors can read the depth texture while drawing.
    GLuint ProjectorFramebuffer() const { return _color->framebuffer.Name(); }
    const ColorTarget& Bloom(int level) const { return _bloom[static_cast<std::size_t>(level)]; }
    const ColorTarget& Shafts(int index) const { return _shafts[static_cast<std::size_t>(index)]; }
    std::size_t Bytes() const;  // everything made for the camera

private:
    glm::ivec2 _size{0};
    std::optional<ColorTarget> _color;
    std::optional<Texture> _depth;
    std::optional<Framebuffer> _scene;
    std::vector<ColorTarget> _bloom;
    std::vector<ColorTarget> _shafts;
};

}  // namespace platform::render::gl

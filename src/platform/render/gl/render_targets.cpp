/*
 * Creates the textures that a camera or the shadow pass draws into, attaches them to framebuffers
 * and adds up their memory. CameraTargets::Fit has to run with a plan before the accessors are
 * used; it compares sizes and remakes only what differs. The scene framebuffer and the colour
 * target's own framebuffer share one colour texture, the first with depth attached and the second
 * without. Making a target changes the texture and framebuffer bindings, so drawing code binds its
 * own afterwards.
 */
#include "platform/render/gl/render_targets.h"

#include <stdexcept>
#include <string>

namespace platform::render::gl {

namespace {

// Only level 0 gets storage, so `filter` must not be a mipmap filter, or the texture would be
// incomplete. The texture stays bound on return, and ShadowTarget relies on that to set its
// compare mode.
void Allocate(const Texture& texture, glm::ivec2 size, const PixelFormat& pixels, GLint filter) {
    glBindTexture(GL_TEXTURE_2D, texture.Name());
    glTexImage2D(GL_TEXTURE_2D, 0, pixels.internalFormat, size.x, size.y, 0, pixels.format, pixels.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Tests whichever framebuffer is bound, so it belongs straight after the attachments are made.
void CheckComplete(const char* what) {
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        throw std::runtime_error(std::string(what) + " framebuffer is incomplete (status " + std::to_string(status) +
                                 ")");
    }
}

// Projectors and light shafts rebuild positions from the scene's depth: it keeps 24 bits.
constexpr PixelFormat kDepth{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4};
constexpr PixelFormat kShadowDepth{GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2};

std::size_t Area(glm::ivec2 size) { return static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y); }

}  // namespace

Texture SolidTexture(std::array<std::uint8_t, 4> rgba) {
    Texture texture;
    glBindTexture(GL_TEXTURE_2D, texture.Name());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

// A sampler object bound to a unit overrides the texture's own filter and wrap settings; binding 0
// brings those back into effect. `unit` is left as the active one.
void BindTarget(GLuint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(unit, 0);
}

ColorTarget::ColorTarget(glm::ivec2 targetSize, const PixelFormat& pixels)
    : size(targetSize), bytes(Area(targetSize) * pixels.texelBytes) {
    // Linear filtering lets each tap of the bloom box filter average 2x2 texels; with nearest,
    // four taps would see only four texels.
    Allocate(texture, size, pixels, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Name(), 0);
    CheckComplete("colour");
}

ShadowTarget::ShadowTarget(glm::ivec2 targetSize)
    : size(targetSize), bytes(Area(targetSize) * kShadowDepth.texelBytes) {
    // Depth can only be filtered when compared (ES 3.0).
    Allocate(texture, size, kShadowDepth, GL_LINEAR);
    // A lookup now returns the share of neighbouring texels whose stored depth is at or beyond the
    // reference, so 1 means lit and 0 shadowed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture.Name(), 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, and desktop GL 3.3 calls a framebuffer incomplete while its
    // draw or read buffer names a missing one. Both are turned off before the check.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    CheckComplete("depth");
}

void CameraTargets::Fit(const CameraPlan& plan, const PixelFormat& hdr) {
    const glm::ivec2 size = plan.target;
    if (size != _size) {
        _size = size;
        _color.emplace(size, hdr);
        _depth.emplace();
        // Nearest, because a blend of two depths across an edge would describe a surface that is
        // not there.
        Allocate(*_depth, size, kDepth, GL_NEAREST);
        // The old framebuffer was attached to the textures just replaced, so it is made anew with
        // them.
        _scene.emplace();
        glBindFramebuffer(GL_FRAMEBUFFER, _scene->Name());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color->texture.Name(), 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _depth->Name(), 0);
        CheckComplete("scene");
    }

    const std::size_t levels = plan.bloomLevels.size();
    // Trimming first leaves at most `levels` entries, so the loop below either compares an
    // existing level or appends the next one. Going from 3 levels to 5 appends at 3 and 4.
    if (levels < _bloom.size()) _bloom.erase(_bloom.begin() + static_cast<std::ptrdiff_t>(levels), _bloom.end());
    for (std::size_t level = 0; level < levels; ++level) {
        if (level == _bloom.size()) {
            _bloom.emplace_back(plan.bloomLevels[level], hdr);
        } else if (_bloom[level].size != plan.bloomLevels[level]) {
            _bloom[level] = ColorTarget(plan.bloomLevels[level], hdr);
        }
    }

    if (plan.shaftSize == glm::ivec2(0)) {
        _shafts.clear();
    } else if (_shafts.empty() || _shafts.front().size != plan.shaftSize) {
        // One channel is all a light-shaft mask needs.
        const PixelFormat mask{GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1};
        _shafts.clear();
        _shafts.emplace_back(plan.shaftSize, mask);
        _shafts.emplace_back(plan.shaftSize, mask);
    }
}

std::size_t CameraTargets::Bytes() const {
    // The depth texture carries no byte count of its own, so it is worked out from the size:
    // 1920x1080 at 4 bytes is 8,294,400.
    std::size_t bytes = _color ? _color->bytes + Area(_size) * kDepth.texelBytes : 0;
    for (const ColorTarget& level : _bloom) bytes += level.bytes;
    for (const ColorTarget& shaft : _shafts) bytes += shaft.bytes;
    return bytes;
}

}  // namespace platform::render::gl

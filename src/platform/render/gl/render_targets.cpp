#include "platform/render/gl/render_targets.h"

#include <stdexcept>
#include <string>

namespace platform::render::gl {

namespace {

void Allocate(const Texture& texture, glm::ivec2 size, const PixelFormat& pixels, GLint filter) {
    glBindTexture(GL_TEXTURE_2D, texture.Name());
    glTexImage2D(GL_TEXTURE_2D, 0, pixels.internalFormat, size.x, size.y, 0, pixels.format, pixels.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void CheckComplete(const char* what) {
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        throw std::runtime_error(std::string(what) + " framebuffer is incomplete (status " + std::to_string(status) +
                                 ")");
    }
}

constexpr PixelFormat kDepth{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};

}  // namespace

Texture SolidTexture(std::array<std::uint8_t, 4> rgba) {
    Texture texture;
    glBindTexture(GL_TEXTURE_2D, texture.Name());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

void BindTarget(GLuint unit, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(unit, 0);
}

ColorTarget::ColorTarget(glm::ivec2 targetSize, const PixelFormat& pixels) : size(targetSize) {
    Allocate(texture, size, pixels, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Name(), 0);
    CheckComplete("colour");
}

DepthTarget::DepthTarget(glm::ivec2 targetSize, bool compare) : size(targetSize) {
    // Depth can only be filtered when compared (ES 3.0), so plain reads stay nearest.
    Allocate(texture, size, kDepth, compare ? GL_LINEAR : GL_NEAREST);
    if (compare) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture.Name(), 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    CheckComplete("depth");
}

void CameraTargets::Fit(const CameraPlan& plan, const PixelFormat& hdr) {
    const glm::ivec2 size{plan.viewport.z, plan.viewport.w};
    if (size != _size) {
        _size = size;
        _color.emplace(size, hdr);
        _depth.emplace();
        Allocate(*_depth, size, kDepth, GL_NEAREST);
        _scene.emplace();
        glBindFramebuffer(GL_FRAMEBUFFER, _scene->Name());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color->texture.Name(), 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _depth->Name(), 0);
        CheckComplete("scene");
    }

    const std::size_t levels = plan.bloomLevels.size();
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
        const PixelFormat mask{GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        _shafts.clear();
        _shafts.emplace_back(plan.shaftSize, mask);
        _shafts.emplace_back(plan.shaftSize, mask);
    }
}

}  // namespace platform::render::gl

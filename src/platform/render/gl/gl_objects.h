/*
 * Ties the lifetime of a GL name to a C++ object. One template holds the name and the move rules,
 * and a Kind struct supplies the static Create and Destroy calls, chosen at compile time. Name 0
 * marks an owner that holds nothing.
 */
#pragma once
// Move-only owners of GL object names; each deletes its object when it goes. They must all
// go while the context that made them is current.
#include <utility>

#include "platform/gl/gl_api.h"

namespace platform::render::gl {

template <typename Kind>
class GlObject {
public:
    // Calls GL at once, so even a default-constructed member needs a current context.
    GlObject() : _name(Kind::Create()) {}
    ~GlObject() {
        if (_name != 0) Kind::Destroy(_name);
    }
    // Zeroing the source keeps its destructor from deleting the name that moved here.
    GlObject(GlObject&& other) noexcept : _name(std::exchange(other._name, 0)) {}
    GlObject& operator=(GlObject&& other) noexcept {
        // Without this test, a self-move would delete the name and then keep it.
        if (this != &other) {
            if (_name != 0) Kind::Destroy(_name);
            _name = std::exchange(other._name, 0);
        }
        return *this;
    }
    // A copy would delete the same name twice.
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;

    GLuint Name() const { return _name; }

private:
    // 0 once moved from.
    GLuint _name;
};

// glGen* only reserves a name; the first bind makes the object.
struct BufferKind {
    static GLuint Create() {
        GLuint name = 0;
        glGenBuffers(1, &name);
        return name;
    }
    static void Destroy(GLuint name) { glDeleteBuffers(1, &name); }
};

struct VertexArrayKind {
    static GLuint Create() {
        GLuint name = 0;
        glGenVertexArrays(1, &name);
        return name;
    }
    static void Destroy(GLuint name) { glDeleteVertexArrays(1, &name); }
};

struct TextureKind {
    static GLuint Create() {
        GLuint name = 0;
        glGenTextures(1, &name);
        return name;
    }
    static void Destroy(GLuint name) { glDeleteTextures(1, &name); }
};

struct FramebufferKind {
    static GLuint Create() {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        return name;
    }
    static void Destroy(GLuint name) { glDeleteFramebuffers(1, &name); }
};

struct SamplerKind {
    static GLuint Create() {
        GLuint name = 0;
        glGenSamplers(1, &name);
        return name;
    }
    static void Destroy(GLuint name) { glDeleteSamplers(1, &name); }
};

using Buffer = GlObject<BufferKind>;
using VertexArray = GlObject<VertexArrayKind>;
using Texture = GlObject<TextureKind>;
using Framebuffer = GlObject<FramebufferKind>;
using Sampler = GlObject<SamplerKind>;

}  // namespace platform::render::gl

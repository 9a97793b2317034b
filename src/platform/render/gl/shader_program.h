#pragma once
// A linked GL program built from one source per stage. The dialect header (#version and,
// for OpenGL ES, precision lines) goes in front at compile time, so every shader is written
// once for both GL 3.3 core and ES 3.0.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gl/gl_api.h"
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace platform::render::gl {

// "#version ..." and precision lines for the current context.
std::string ShaderHeader(bool desktop);

// Built on its first Use, so a program the first frames do not draw with costs the start-up
// nothing (the GL renderer's warm-up uses every one soon after).
class ShaderProgram {
public:
    // Each stage is the header followed by `parts` in order; the parts must outlive the program
    // (our shader sources are constants). `samplers` are set to their texture units once built.
    ShaderProgram(std::string_view name, std::string_view header, std::initializer_list<std::string_view> vertex,
                  std::initializer_list<std::string_view> fragment,
                  std::initializer_list<std::pair<const char*, int>> samplers = {});
    ~ShaderProgram();
    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&&) = delete;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Builds the program the first time: throws std::runtime_error with the compiler's log when
    // a stage does not compile or the program does not link.
    void Use();

    // Uniforms of the program in use; names the linker dropped are ignored.
    void Set(const char* uniform, int value);
    void Set(const char* uniform, float value);
    void Set(const char* uniform, const glm::vec2& value);
    void Set(const char* uniform, const glm::vec3& value);
    void Set(const char* uniform, const glm::vec4& value);
    void Set(const char* uniform, const glm::mat4& value);

private:
    GLint Location(const char* uniform);
    void Build();

    std::string _name;
    std::string _header;
    std::vector<std::string_view> _vertex, _fragment;
    std::vector<std::pair<const char*, int>> _samplers;
    GLuint _program = 0;
    std::vector<std::pair<std::string, GLint>> _locations;
};

}  // namespace platform::render::gl

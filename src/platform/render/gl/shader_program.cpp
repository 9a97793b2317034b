/*
 * Turns a header and lists of source pieces into a linked GL program, and sets its uniforms by
 * name. The constructor only stores the pieces; the first Use compiles and links them, so it needs
 * a current GL context. The Set overloads write to whichever program is current, so Use must come
 * before them. Uniform locations are remembered by name, which holds because a program is linked
 * only once.
 */
#include "platform/render/gl/shader_program.h"

#include <algorithm>
#include <stdexcept>

#include <glm/gtc/type_ptr.hpp>

namespace platform::render::gl {

namespace {

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing null and is 0 when there is no log; the buffer then
    // still has one character.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data())
            : glGetShaderInfoLog(object, length, nullptr, log.data());
    return log;
}

// The header goes first because GLSL wants #version ahead of everything but blanks and comments.
// Lengths are passed along since a string_view need not end in a null.
GLuint Compile(GLenum stage, std::string_view name, std::string_view header, const std::vector<std::string_view>& parts) {
    std::vector<const GLchar*> texts{header.data()};
    std::vector<GLint> lengths{static_cast<GLint>(header.size())};
    for (const std::string_view part : parts) {
        texts.push_back(part.data());
        lengths.push_back(static_cast<GLint>(part.size()));
    }
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, static_cast<GLsizei>(texts.size()), texts.data(), lengths.data());
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = InfoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error(std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                                 " shader does not compile: " + log);
    }
    return shader;
}

}  // namespace

std::string ShaderHeader(bool desktop) {
    if (desktop) return "#version 330 core\n";
    // ES gives samplers low precision by default and shadow samplers none at all.
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
}

ShaderProgram::ShaderProgram(std::string_view name, std::string_view header,
                             std::initializer_list<std::string_view> vertex,
                             std::initializer_list<std::string_view> fragment,
                             std::initializer_list<std::pair<const char*, int>> samplers)
    : _name(name), _header(header), _vertex(vertex), _fragment(fragment), _samplers(samplers) {}

// _program is assigned only once linking has succeeded: a build that throws before that leaves it
// 0, and the next Use tries again.
void ShaderProgram::Build() {
    const GLuint vs = Compile(GL_VERTEX_SHADER, _name, _header, _vertex);
    GLuint fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, _name, _header, _fragment);
    } catch (...) {
        // No destructor owns the vertex shader, so it is freed by hand before the error goes on.
        glDeleteShader(vs);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);  // the program keeps them while it lives
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = InfoLog(program, true);
        glDeleteProgram(program);
        throw std::runtime_error(_name + " program does not link: " + log);
    }
    _program = program;
    // glUniform writes to the current program, so this one is made current before its sampler
    // units are set.
    glUseProgram(_program);
    for (const auto& [uniform, unit] : _samplers) Set(uniform, unit);
}

ShaderProgram::~ShaderProgram() {
    if (_program != 0) glDeleteProgram(_program);
}

// The source's handle becomes 0, so its destructor deletes nothing and the program keeps one
// owner.
ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : _name(std::move(other._name)),
      _header(std::move(other._header)),
      _vertex(std::move(other._vertex)),
      _fragment(std::move(other._fragment)),
      _samplers(std::move(other._samplers)),
      _program(std::exchange(other._program, 0)),
      _locations(std::move(other._locations)) {}

void ShaderProgram::Use() {
    if (_program == 0) Build();
    glUseProgram(_program);
}

// Searches the names seen so far, comparing text and not pointers. A name that is not active is
// stored as -1, which glUniform ignores, so GL is not asked for it again.
GLint ShaderProgram::Location(const char* uniform) {
    for (const auto& [name, location] : _locations) {
        if (name == uniform) return location;
    }
    const GLint location = glGetUniformLocation(_program, uniform);
    _locations.emplace_back(uniform, location);
    return location;
}

void ShaderProgram::Set(const char* uniform, int value) { glUniform1i(Location(uniform), value); }
void ShaderProgram::Set(const char* uniform, float value) { glUniform1f(Location(uniform), value); }
void ShaderProgram::Set(const char* uniform, const glm::vec2& value) {
    glUniform2fv(Location(uniform), 1, glm::value_ptr(value));
}
void ShaderProgram::Set(const char* uniform, const glm::vec3& value) {
    glUniform3fv(Location(uniform), 1, glm::value_ptr(value));
}
void ShaderProgram::Set(const char* uniform, const glm::vec4& value) {
    glUniform4fv(Location(uniform), 1, glm::value_ptr(value));
}
// glm stores matrices by column as GL does, so no transpose is asked for.
void ShaderProgram::Set(const char* uniform, const glm::mat4& value) {
    glUniformMatrix4fv(Location(uniform), 1, GL_FALSE, glm::value_ptr(value));
}

}  // namespace platform::render::gl

// Compiling and linking GLSL ES programs.
#include "engine/platform/gl_program.h"

#include <stdexcept>

namespace {
// Returns a shader object that the caller must delete. The null length array makes GL read the
// source up to its terminating zero.
GLuint CompileStage(GLenum stage, const char* source, const std::string& name) {
    GLuint s = gl::CreateShader(stage);
    gl::ShaderSource(s, 1, &source, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log is cut to fit this buffer; zero-filled, it stays a valid string even if the
        // driver writes nothing.
        char log[2048] = {};
        gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
        gl::DeleteShader(s);
        throw std::runtime_error("renderer: shader " + name + " does not compile: " + log);
    }
    return s;
}
}  // namespace

Program Link(const char* vertex, const char* fragment, const std::string& name) {
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex, name);
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragment, name);
    Program p;
    p.id = gl::CreateProgram();
    gl::AttachShader(p.id, vs);
    gl::AttachShader(p.id, fs);
    gl::LinkProgram(p.id);
    // GL only marks an attached shader for deletion, so both stages live on until the program
    // itself is deleted.
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(p.id, sizeof log, nullptr, log);
        throw std::runtime_error("renderer: shader " + name + " does not link: " + log);
    }
    return p;
}

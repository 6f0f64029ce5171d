// Shader programs for the GL ES 3 renderer: compiled and linked from GLSL sources, uniform
// locations looked up once.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/platform/gl_api.h"

struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> uniforms;

    GLint U(const std::string& n) {
        auto it = uniforms.find(n);
        if (it != uniforms.end()) return it->second;
        GLint loc = gl::GetUniformLocation(id, n.c_str());
        uniforms.emplace(n, loc);
        return loc;
    }
};

// Throws std::runtime_error with the driver's log, naming `name`, when a stage does not
// compile or the program does not link.
Program Link(const char* vertex, const char* fragment, const std::string& name);

// Run-time loading of the OpenGL ES entry points.
#include "engine/platform/gl_api.h"

#include <SDL.h>

namespace gl {
// Defines one null pointer per listed entry point; Load then fills them in list order through SDL,
// which needs a current GL context, and returns at the first miss, leaving the later ones
// unfilled.
#define TARVO_GL_DEFINE(type, name) type name = nullptr;
TARVO_GL_FUNCTIONS(TARVO_GL_DEFINE)
#undef TARVO_GL_DEFINE

bool Load(std::string* error) {
#define TARVO_GL_LOAD(type, name)                                          \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));      \
    if (!name) {                                                           \
        if (error) *error = "gl: the context has no entry point gl" #name; \
        return false;                                                      \
    }
    TARVO_GL_FUNCTIONS(TARVO_GL_LOAD)
#undef TARVO_GL_LOAD
    return true;
}
}  // namespace gl

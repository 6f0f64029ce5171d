// The renderer's own GLSL ES 3.0 sources: sprites and UI, full-screen passes, image effects.
#include "engine/platform/gl_renderer_shaders.h"

namespace RendererShaders {

// Sprites and UI: vertex colours times the texture; the font atlas keeps coverage in red.
const char* const FlatVertexSource = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
out vec4 vColor;
out vec2 vUv;
void main() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vColor = aColor;
    vUv = aUv;
}
)";

const char* const FlatFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
uniform float uAlpha;
uniform int uCoverage;
out vec4 outColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    if (uCoverage == 1) t = vec4(1.0, 1.0, 1.0, t.r);
    outColor = vColor * t * vec4(1.0, 1.0, 1.0, uAlpha);
}
)";

// Full-screen passes: one triangle covering the viewport, no vertex buffer.
const char* const PassVertex = R"(#version 300 es
uniform vec4 uUvRect;
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = uUvRect.xy + p * uUvRect.zw;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const CopyFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 outColor;
void main() { outColor = texture(uTexture, vUv); }
)";

const char* const ColorCorrectionFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform float _Brightness;
uniform float _Saturation;
uniform float _Contrast;
out vec4 outColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    vec3 c = t.rgb * _Brightness;
    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(luma), c, _Saturation);
    c = mix(vec3(0.5), c, _Contrast);
    outColor = vec4(c, t.a);
}
)";

const std::vector<Effect>& Effects() {
    static const std::vector<Effect> sources = {
        {"Hidden/ColorCorrection",
         ColorCorrectionFragment,
         {{"_Brightness", 1}, {"_Saturation", 1}, {"_Contrast", 1}}},
    };
    return sources;
}

}  // namespace RendererShaders

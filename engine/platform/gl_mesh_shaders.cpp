// The mesh programs' sources. The lit program's forms share one text; CHEAP picks the low
// quality level's fog and TEXTURED whether a picture is read, at compile time, so no form
// branches per pixel.
#include "engine/platform/gl_mesh_shaders.h"

namespace {

// Per instance: the model matrix's four columns (locations 4-7) and a tint (8).
const char* LitVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
#if TEXTURED
layout(location = 2) in vec2 aUv;
#endif
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uEye;
uniform float uFogDensity;
uniform vec3 uToLight;
uniform vec3 uSky;
uniform vec3 uGround;
#if TEXTURED
out vec2 vUv;
#endif
out vec4 vColor;
// Our meshes are flat-shaded (one normal a face), so light worked out at the vertices is the
// light of the whole face: the pixels only add the shadow and the fog. (On a software
// renderer, light worked out per pixel costs a fifth of the frame.)
out vec4 vShadow;   // the place in the shadow map (its view is orthographic); w: the face
                    // toward the sun, the cosine of its angle
#if CHEAP
out vec4 vAmbient;  // the hemisphere's light; w: the view depth times the fog density
#else
out vec3 vAmbient;
out vec3 vWorld;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 normal = transpose(inverse(mat3(model))) * aNormal;
#if TEXTURED
    vUv = aUv;
#endif
    vColor = aColor * iColor;
    gl_Position = uViewProj * world;
    vec3 n = normalize(normal);
    vShadow = vec4((uLightViewProj * world).xyz * 0.5 + 0.5, dot(n, uToLight));
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
#if CHEAP
    // The view depth varies linearly over a triangle, as a distance does not: it can be
    // handed on per vertex however large the triangle (a long street).
    vAmbient = vec4(ambient, gl_Position.w * uFogDensity);
#else
    vAmbient = ambient;
    vWorld = world.xyz;
#endif
}
)";

const char* LitFragmentBody = R"(
precision highp float;
precision highp sampler2DShadow;
#if TEXTURED
in vec2 vUv;
#endif
in vec4 vColor;
in vec4 vShadow;
#if CHEAP
in vec4 vAmbient;
#else
in vec3 vAmbient;
in vec3 vWorld;
#endif
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform float uShadowStrength;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uAlphaCut;
out vec4 outColor;

// One lookup: the map's linear filter blends the compared answers of the four texels round the
// point (a software renderer pays each lookup in every pixel).
float Lit(float facing) {
    if (uShadows == 0 || facing <= 0.0) return 1.0;
    vec3 p = vShadow.xyz;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    return texture(uShadowMap, vec3(p.xy, p.z - mix(0.0016, 0.0005, facing)));
}

void main() {
#if TEXTURED
    vec4 t = texture(uTexture, vUv);
    // Solid meshes have no blending: their pictures' clear pixels are cut out instead.
    if (t.a < uAlphaCut) discard;
    vec4 c = vColor * t;
#else
    vec4 c = vColor;
#endif
    float facing = vShadow.w;
    vec3 ambient = vAmbient.rgb;
#if CHEAP
    // Depth instead of distance, and x / (1 + x) in place of 1 - exp(-x).
    float x = vAmbient.w * vAmbient.w;
    float fog = x / (1.0 + x);
#else
    float f = length(vWorld - uEye) * uFogDensity;
    float fog = 1.0 - exp(-f * f);
#endif
    float direct = max(facing, 0.0) * mix(1.0 - uShadowStrength, 1.0, Lit(facing));
    vec3 colour = c.rgb * (ambient + uLightColor * direct);
    outColor = vec4(mix(colour, uFogColor, fog), c.a);
}
)";

std::string WithHeader(const char* body, bool cheap, bool textured) {
    return std::string("#version 300 es\n#define CHEAP ") + (cheap ? "1" : "0") +
           "\n#define TEXTURED " + (textured ? "1" : "0") + body;
}

}  // namespace

namespace MeshShaders {

std::string LitVertex(bool cheap, bool textured) {
    return WithHeader(LitVertexBody, cheap, textured);
}

std::string LitFragment(bool cheap, bool textured) {
    return WithHeader(LitFragmentBody, cheap, textured);
}

const char* const DepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
}
)";

const char* const DepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

}  // namespace MeshShaders

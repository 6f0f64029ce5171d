// The mesh programs' sources. The lit program's forms share one text; CHEAP picks the low
// quality level's fog and TEXTURED whether a picture is read, at compile time, so no form
// branches per pixel.
#include "engine/platform/gl_mesh_shaders.h"

namespace {

// A vertex in two attributes and an instance in four (GlMeshPass's packing): a software
// renderer keeps, for every vertex of a draw, a record as large as the larger of its inputs and
// its outputs, sixteen bytes each.
const char* MeshInputs = R"(
layout(location = 0) in vec4 aPosition;  // w: the normal, PackNormal's whole number
layout(location = 1) in vec4 aColor;     // r * 256 + g, b * 256 + a (0 to 255 each); uv
layout(location = 4) in vec4 iRow0;      // the model matrix's rows
layout(location = 5) in vec4 iRow1;
layout(location = 6) in vec4 iRow2;
vec3 World() {
    vec4 p = vec4(aPosition.xyz, 1.0);
    return vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
}
)";

// Follows MeshInputs in one text, so aPosition, aColor and World() exist here. The packed whole
// numbers survive the float attributes because a 32-bit float holds integers exactly up to
// 16777216, and the largest normal code is 2047 * 2048 + 2047 = 4194303. That code gives e = (1,
// 1) and n.z = -1, so the fold makes it (0, 0, -1). A colour code of 65408 splits into 255 and
// 128. The normals' matrix is an inverse, so a model matrix squashed flat on an axis gives no
// usable normal.
const char* LitVertexBody = R"(
layout(location = 7) in vec4 iColor;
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
// The octahedral code of a unit vector: 2048 steps a side, both in one whole number.
vec3 UnpackNormal(float code) {
    float high = floor(code / 2048.0);
    vec2 e = vec2(high, code - high * 2048.0) / 2047.0 * 2.0 - 1.0;
    vec3 n = vec3(e, 1.0 - abs(e.x) - abs(e.y));
    if (n.z < 0.0)
        n.xy = (1.0 - abs(n.yx)) * vec2(n.x >= 0.0 ? 1.0 : -1.0, n.y >= 0.0 ? 1.0 : -1.0);
    return n;
}
vec4 UnpackColor(vec2 codes) {
    vec2 high = floor(codes / 256.0);
    return vec4(high.x, codes.x - high.x * 256.0, high.y, codes.y - high.y * 256.0) / 255.0;
}
void main() {
    vec4 world = vec4(World(), 1.0);
    // The rows hold the transpose of the matrix's turn and stretch: its inverse is the
    // normals' matrix.
    vec3 normal = inverse(mat3(iRow0.xyz, iRow1.xyz, iRow2.xyz)) * UnpackNormal(aPosition.w);
#if TEXTURED
    vUv = aColor.zw;
#endif
    vColor = UnpackColor(aColor.xy) * iColor;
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

// Lit answers 1 for full light, also when shadows are off, the face is turned away or the point
// lies outside the map. A lookup of 0 leaves 1 - uShadowStrength of the direct light: 0.38 at a
// strength of 0.62; the ambient part is untouched. The depth bias shrinks from 0.0016 at a grazing
// angle to 0.0005 facing the sun, against faces shadowing themselves. The cheap fog stays close to
// the full one: depth times density 0.5 gives x = 0.25 and fog 0.2, against 0.22. sampler2DShadow
// has no default precision in GLSL ES, so its line must stay.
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

// The version line has to come first in a GLSL ES source, so the switches go after it and the body
// must not carry its own. The body also has to begin with a line break, as the raw strings here
// do, or its first line would run into the TEXTURED define.
std::string WithHeader(const char* body, bool cheap, bool textured) {
    // Both switches are defined even when off, as 0: the sources test them with #if, and GLSL ES
    // does not take an undefined name there as 0.
    return std::string("#version 300 es\n#define CHEAP ") + (cheap ? "1" : "0") +
           "\n#define TEXTURED " + (textured ? "1" : "0") + body;
}

}  // namespace

namespace MeshShaders {

// Link it with the LitFragment of the same two flags: vAmbient is a vec4 in the cheap form and a
// vec3 in the full one, and vWorld and vUv exist in one form each, so mixed stages do not match.
std::string LitVertex(bool cheap, bool textured) {
    return WithHeader((std::string(MeshInputs) + LitVertexBody).c_str(), cheap, textured);
}

// CHEAP and TEXTURED are not defined here, so `body` cannot test them. It must start on a new
// line, without a version line, and leave attribute locations 0, 1 and 4 to 6 to the mesh inputs.
std::string MeshVertex(const char* body) {
    return std::string("#version 300 es\n") + MeshInputs + body;
}

std::string LitFragment(bool cheap, bool textured) {
    return WithHeader(LitFragmentBody, cheap, textured);
}

// Places vertices with the same World() and uLightViewProj product as the lit program, so the
// depths stored and the depths compared later belong to the same surface.
std::string DepthVertex() {
    return MeshVertex(R"(
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * vec4(World(), 1.0);
}
)");
}

// The empty main is enough: the rasteriser writes the depth by itself. This text skips WithHeader,
// so it brings its own version line, which must directly follow the opening bracket.
const char* const DepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

}  // namespace MeshShaders

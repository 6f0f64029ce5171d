// The world's meshes in OpenGL ES 3.0: models and primitives uploaded once; solid meshes grouped
// by mesh and drawn instanced (one call per mesh part and camera however many nodes show it);
// see-through meshes (opacity below 1) blended one by one after them, farthest first; nodes
// outside a camera's view, or smaller than a pixel, culled; one directional light with a shadow
// map, sky/ground hemisphere light and distance fog.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>

#include "engine/math/vec.h"

class Camera;
class MeshRenderer;
class Scene;

struct SceneLight {
    Vec3 direction{0.38f, -1.0f, 0.5f};  // the way the light travels
    Color color{0.76f, 0.72f, 0.62f, 1};
    Color sky{0.54f, 0.59f, 0.68f, 1};     // ambient from above
    Color ground{0.37f, 0.35f, 0.32f, 1};  // ambient from below
    float shadowStrength = 0.62f;          // share of the direct light a shadow takes away
    int shadowMapSize = 2048;              // texels a side at the high quality level
    int lowShadowMapSize = 1024;           // and at the low one
    float fogDensity = 0.0042f;            // per world unit; perspective cameras only
    float groundHeight = 0;                // world height of the lowest ground that is lit
};

// Which of the gathered meshes a draw takes: all; the still ones (solid, unchanged for a
// while: a kept backdrop); or the others (what moves, and everything see-through).
enum class MeshPart { All, Still, Moving };

class GlMeshPass {
public:
    // Compiles the programs; throws std::runtime_error naming what failed. `texture` resolves
    // a material's texture name to a GL texture (white when there is none).
    explicit GlMeshPass(std::function<unsigned(const std::string&)> texture);
    ~GlMeshPass();
    GlMeshPass(const GlMeshPass&) = delete;

    // Gathers the scene's mesh renderers for this frame.
    void Collect(Scene& scene);
    // Forgets which renderer showed which mesh (the uploaded meshes stay).
    void ForgetRenderers();
    // The low quality level's lit program (a cheaper fog) instead of
    // the full one, from the next Draw on.
    void SetCheap(bool cheap);
    // Brings the shadow maps up to date for the part of the world `cam` shows: the still map
    // (`mapSize` texels a side) only when the view nears its edge or what is still in it
    // changed, the moving map (half that) every frame; the next Draw calls with shadows read
    // both. Returns the draw calls made.
    int DrawShadows(const Camera& cam, const SceneLight& light, int mapSize);
    // Whether the last DrawShadows drew the still map anew (the frame's heaviest work after the
    // view itself).
    bool StillShadowsDrawn() const;
    // A number that changes when what `cam` (of view-projection `viewProj`) sees of the
    // gathered meshes changes by about `cell` world units or more: a mesh comes or goes, moves,
    // turns or changes its tint. Unchanged, a picture drawn earlier still shows the same.
    uint64_t ViewSignature(const Camera& cam, const glm::mat4& viewProj, float cell,
                           MeshPart part = MeshPart::All) const;
    // Draws the gathered meshes `cam` sees into the bound framebuffer (depth test on).
    int Draw(const Camera& cam, const glm::mat4& viewProj, const SceneLight& light, bool shadows,
             MeshPart part = MeshPart::All);

    // For passes of their own (the pixel count): draws the renderer's mesh, one instance, with
    // the program bound by the caller, whose vertex stage is MeshShaders::MeshVertex's (it reads
    // the mesh's packed attributes). Returns the draw calls made.
    int DrawShape(const MeshRenderer& renderer);
    // Uploads the renderer's mesh now if it is not yet (warming up before play).
    void Upload(const MeshRenderer& renderer);
    // The renderer's bounding sphere in the world; false when it shows no mesh.
    bool WorldBounds(const MeshRenderer& renderer, Vec3& centre, float& radius);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

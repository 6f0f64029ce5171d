// Counts, in the picture the game camera just drew, the pixels of one node's meshes and how
// many of them nothing covers: the node's shapes drawn once over everything and once against
// the scene's depth, with see-through meshes that are not faint counted as cover. Only the
// node's rectangle on screen is read back.
#pragma once

#include <functional>
#include <glm/mat4x4.hpp>
#include <memory>

#include "engine/math/rect.h"

class Camera;
class GlMeshPass;
class SceneNode;

class GlPixelCount {
public:
    // Opacity at or below which a see-through mesh does not cover what lies behind it.
    static constexpr float FaintOpacity = 0.3f;

    GlPixelCount();
    ~GlPixelCount();
    GlPixelCount(const GlPixelCount&) = delete;

    // The node counted (its meshes and its children's); null counts nothing.
    std::function<SceneNode*()> subject;

    // Counts in `framebuffer` (which holds the camera's picture and depth in the pixels
    // `viewport`) after the meshes were drawn; leaves that framebuffer bound with the
    // viewport set, depth test on.
    void Count(const Camera& camera, const glm::mat4& viewProj, unsigned framebuffer,
               Rect viewport, GlMeshPass& meshes);

    // The last count: the node's pixels and those not covered; false before the first.
    bool Last(int& pixels, int& visible) const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

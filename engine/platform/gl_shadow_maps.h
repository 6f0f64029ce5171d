// The sun's depth maps. The still map holds what has not moved for a while (the city): it covers
// the stretch of ground the view shows with a margin round it and is drawn again only when the
// view nears its edge or something in it moved, came or went. The shadow map, which the lit
// program reads, is the still map with what moves (the bike, the enemies) drawn over it: each
// frame the places the moving casters covered last frame are copied back from the still map
// and the moving casters are drawn anew. One map read per pixel: on a software renderer every
// map lookup is paid by every pixel, whatever the shader's branches say.
#pragma once

#include <algorithm>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

class Camera;
struct SceneLight;

// A box in the light's view: x and y across the light, depth as the distance along it.
struct LightBox {
    glm::vec2 lo{0}, hi{0};
    float nearDepth = 0, farDepth = 1;

    bool Holds(const LightBox& o) const {
        return o.lo.x >= lo.x && o.lo.y >= lo.y && o.hi.x <= hi.x && o.hi.y <= hi.y;
    }
    float Width() const { return hi.x - lo.x; }
    float Height() const { return hi.y - lo.y; }
};

class GlShadowMaps {
public:
    struct Map {
        unsigned fbo = 0, texture = 0;
        int size = 0;  // texels a side
    };

    GlShadowMaps();
    ~GlShadowMaps();
    GlShadowMaps(const GlShadowMaps&) = delete;
    GlShadowMaps& operator=(const GlShadowMaps&) = delete;

    // Works out where the maps lie for what `cam` shows, `size` texels a side; the box moves
    // (and the still map is due) when the view's stretch left it or no longer fits it well.
    // `groundHeight`: the world height where the view's rays end.
    void Place(const Camera& cam, const SceneLight& light, int size, float groundHeight);
    // Whether the still map has to be drawn now, its casters summed up by `signature` (the
    // still casters the box touches); a true answer counts as drawn.
    bool StillDue(uint64_t signature);
    // Forgets the still map's contents (a new scene).
    void Forget() { _stillDrawn = false; }

    // Binds the still map's framebuffer, cleared, for drawing it anew.
    void BeginStill();
    // Binds the shadow map's framebuffer for the moving casters, after it has been made the
    // still map again: all of it after a new still map, else the places moving casters
    // covered last frame.
    void BeginMoving(bool stillRedrawn);
    // Notes the place a moving caster (a sphere in the world) covers in the shadow map.
    void Cover(const glm::vec3& centre, float radius);

    // The map the lit program reads, its view-projection and box.
    const Map& Shadow() const { return _shadow; }
    const glm::mat4& ViewProj() const { return _viewProj; }
    const LightBox& Box() const { return _box; }
    float Texel() const { return _box.Width() / float(std::max(_still.size, 1)); }
    bool Ready() const { return _shadow.texture != 0; }

private:
    struct Rect {
        int x0, y0, x1, y1;  // texels, the end exclusive
    };
    void Ensure(Map& map, int size);
    void Copy(const Rect& r) const;

    glm::mat4 _view{1.0f};  // the light's view
    glm::vec3 _dir{0, 0, 0};
    LightBox _box;
    glm::mat4 _viewProj{1.0f};
    Map _still, _shadow;
    bool _stillDrawn = false, _stillMoved = true;
    uint64_t _stillSignature = 0;
    std::vector<Rect> _covered;  // by the moving casters drawn last, until copied back
};

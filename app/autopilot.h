// A bot that plays the delivery game as a player would: it presses the panels'
// controls with the pointer and drives with the on-screen stick toward where the
// map points, along the streets, clear of walls and enemies.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "engine/scene/object.h"

class Button;
class Collider;
class ProgrammaticInput;
class Scene;
class SceneNode;
namespace Logic {
class Enemy;
}

// The streets as a graph: points and undirected edges given as index pairs.
struct RoadGraph {
    std::vector<Vec3> nodes;
    std::vector<int> edges;
};

class Autopilot {
public:
    Autopilot(Scene& scene, ProgrammaticInput& input, std::optional<RoadGraph> roads);

    // Decides the input of the coming frame from what the scene shows now.
    void Think();

    // Where to drive instead of the map's target (tests steer into things with it).
    std::function<std::optional<Vec3>()> targetOverride;
    // Whether enemies are steered around (tests drive into them).
    bool avoidEnemies = true;
    // Operations of the controls the bot presses; others (privacy page, level
    // information) are left alone.
    std::set<std::string> pressedOperations{"OnClickStartGame", "OnClickStartBtn", "Close",
                                            "OnClickNextLevel", "OnClickResetLevel"};
    // The paths of the controls pressed so far, in order (a long run keeps the
    // last few hundred).
    static constexpr size_t MaxPresses = 512;
    const std::vector<std::string>& Presses() const { return _presses; }

private:
    struct Candidate {
        SceneNode* node;
        Vec2 point;
    };

    // Presses and releases the pointer on a shown control; true while a panel is up.
    bool PressControls();
    std::optional<Candidate> ControlToPress(bool& panelUp);
    void Drive();
    struct Goal {
        Vec3 position;
        SceneNode* node;  // the shop or buyer, none for an override
        bool isShop;
    };
    std::optional<Goal> Target() const;
    bool Touching(Vec3 position, const SceneNode& node);
    void PlanRoute(Vec3 from, Vec3 to);
    Vec3 AvoidEnemies(Vec3 position, Vec3 aim);
    Vec3 AvoidWalls(Vec3 position, Vec3 direction) const;
    void SetStick(std::optional<Vec3> direction);
    // The scene's buttons and enemies, found again only when the scene's structure changed.
    void RefreshLists();
    const std::vector<Vec3>& EnemyPositions();
    // The street graph's links (both ways, in the order the edges list them), built once.
    void BuildLinks();

    Scene& _scene;
    ProgrammaticInput& _input;
    std::optional<RoadGraph> _roads;
    std::vector<std::string> _presses;

    // Pointer: a press held for one frame, then a pause before the next control.
    bool _pointerDown = false;
    Vec2 _pointerAt;
    int _pointerCooldown = 0;
    std::vector<Ref<SceneNode>> _pressed;  // each control is pressed once
    Ref<SceneNode> _watched;               // a control waiting to settle
    Vec2 _watchedPoint;
    int _watchedFrames = 0;

    // What the scene holds, kept between frames (see RefreshLists).
    uint64_t _listsVersion = 0;
    uint64_t _listsScene = 0;
    std::vector<Button*> _buttons;
    std::vector<Logic::Enemy*> _enemies;
    std::vector<Vec3> _enemyPositions;
    bool _enemyPositionsFresh = false;  // taken during this Think

    // Route planning buffers, reused by every plan.
    struct Link {
        size_t to;
        size_t edge;
    };
    std::vector<size_t> _linkStart;  // links of street point i: _links[_linkStart[i] ..]
    std::vector<Link> _links;
    std::vector<float> _edgeCost;
    std::vector<float> _dist;
    std::vector<size_t> _prev;
    std::vector<std::pair<float, size_t>> _open;

    // Driving.
    std::vector<Vec3> _route;
    size_t _next = 0;
    Vec3 _routeTarget;
    bool _hasRoute = false;
    int _framesSincePlan = 0;
    Vec3 _lastProgressPos;
    int _framesWithoutProgress = 0;
    int _escapeFrames = 0;
    Vec3 _escapeDir;
    int _escapeCount = 0;
    bool _stickHeld = false;
    Vec3 _lastDirection{1, 0, 0};
};

// The autopilot: controls pressed through the UI event system, driving through the stick.
#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "engine/input/programmatic_input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "logic/buyer_mgr.h"
#include "logic/enemy.h"
#include "logic/map_view_ui.h"
#include "logic/player.h"
#include "logic/shops_mgr.h"

namespace {

constexpr int SettleFrames = 6;          // a control keeps still this long before it is pressed
constexpr int PressCooldown = 20;        // frames between two presses
constexpr float WaypointReach = 2.0f;    // a waypoint this near counts as reached
constexpr float EnemyClearance = 4.0f;   // streets passing nearer to an enemy are avoided
constexpr float EnemyLookAhead = 22.0f;  // enemies this far ahead on the way are passed aside
constexpr float EnemyPass = 4.6f;        // side distance kept from an enemy's centre
constexpr float WallProbe = 3.4f;        // beyond the drive's own look-ahead of 2.5
constexpr float ShopWaitRadius = 6.0f;   // where to wait for a shop still preparing
constexpr int ReplanFrames = 90;
constexpr int StuckFrames = 60;
constexpr int EscapeFrames = 24;

Vec3 Flat(Vec3 v) {
    return {v.x, 0, v.z};
}

Vec3 FlatDirection(Vec3 from, Vec3 to) {
    Vec3 d = Flat(to - from);
    float len = d.Length();
    return len > 1e-4f ? d * (1 / len) : Vec3::Zero();
}

// Turns a flat direction about world y; positive degrees turn +x toward -z.
Vec3 Turn(Vec3 d, float degrees) {
    float r = degrees * 0.01745329f;
    float c = std::cos(r), s = std::sin(r);
    return {d.x * c + d.z * s, 0, -d.x * s + d.z * c};
}

// The square of the flat distance from `p` to the segment from `a` to `b`.
float SqrDistanceToSegment(Vec3 p, Vec3 a, Vec3 b, float* along = nullptr) {
    Vec3 ab = Flat(b - a), ap = Flat(p - a);
    float len2 = ab.SqrLength();
    float t = len2 > 1e-6f ? std::clamp(Vec3::Dot(ap, ab) / len2, 0.0f, 1.0f) : 0.0f;
    if (along) *along = t;
    return (ap - ab * t).SqrLength();
}

float DistanceToSegment(Vec3 p, Vec3 a, Vec3 b, float* along = nullptr) {
    return std::sqrt(SqrDistanceToSegment(p, a, b, along));
}

bool IsEnemy(const SceneNode& n) {
    return n.name.find("Enemy") != std::string::npos;
}

}  // namespace

Autopilot::Autopilot(Scene& scene, ProgrammaticInput& input, std::optional<RoadGraph> roads)
    : _scene(scene), _input(input), _roads(std::move(roads)) {
    BuildLinks();
}

void Autopilot::RefreshLists() {
    // Found as before (active nodes, hierarchy order); the handles stay valid while the
    // scene's structure stands still, since nothing is freed or deactivated meanwhile.
    if (_listsScene == _scene.Serial() && _listsVersion == _scene.StructureVersion()) return;
    _listsScene = _scene.Serial();
    _listsVersion = _scene.StructureVersion();
    _scene.FindComponents<Button>(_buttons);
    _scene.FindComponents<Logic::Enemy>(_enemies);
}

const std::vector<Vec3>& Autopilot::EnemyPositions() {
    // Nothing moves while the bot thinks: once per Think is enough.
    if (_enemyPositionsFresh) return _enemyPositions;
    _enemyPositionsFresh = true;
    RefreshLists();
    _enemyPositions.clear();
    for (Logic::Enemy* e : _enemies) _enemyPositions.push_back(e->GetTransform().Position());
    return _enemyPositions;
}

void Autopilot::BuildLinks() {
    _linkStart.clear();
    _links.clear();
    if (!_roads || _roads->nodes.empty()) return;
    size_t n = _roads->nodes.size();
    const auto& edges = _roads->edges;
    auto valid = [&](size_t e) {
        int a = edges[e], b = edges[e + 1];
        return a >= 0 && b >= 0 && size_t(a) < n && size_t(b) < n;
    };
    // Counted first, then filled in edge order: each point's links keep the order in which
    // the edges name them.
    std::vector<size_t> count(n + 1, 0);
    for (size_t e = 0; e + 1 < edges.size(); e += 2)
        if (valid(e)) ++count[size_t(edges[e])], ++count[size_t(edges[e + 1])];
    _linkStart.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) _linkStart[i + 1] = _linkStart[i] + count[i];
    _links.resize(_linkStart[n]);
    std::vector<size_t> fill(_linkStart.begin(), _linkStart.end() - 1);
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        if (!valid(e)) continue;
        size_t a = size_t(edges[e]), b = size_t(edges[e + 1]);
        _links[fill[a]++] = {b, e / 2};
        _links[fill[b]++] = {a, e / 2};
    }
    _edgeCost.assign(edges.size() / 2, 0.0f);
}

void Autopilot::Think() {
    // The bot only looks and steers: its probes of the world share one sync.
    PhysicsWorld::QueryBatch probes;
    _enemyPositionsFresh = false;
    bool panelUp = PressControls();
    if (panelUp) {
        SetStick(std::nullopt);
        _hasRoute = false;
        return;
    }
    Drive();
}

// A control counts once it is shown, has kept its place on screen for a few
// frames (panels grow in from nothing) and is the top-most thing under its centre,
// so that the press lands on it as a finger's would.
std::optional<Autopilot::Candidate> Autopilot::ControlToPress(bool& panelUp) {
    std::optional<Candidate> best;
    RefreshLists();
    for (Button* button : _buttons) {
        if (!button->IsActiveAndEnabled() || !button->IsInteractable()) continue;
        bool wanted = false, forbidden = false;
        for (const ButtonBinding& b : button->onClick.bindings)
            (pressedOperations.count(b.operation) ? wanted : forbidden) = true;
        if (!wanted || forbidden) continue;
        SceneNode& node = button->Node();
        if (std::any_of(_pressed.begin(), _pressed.end(),
                        [&](const Ref<SceneNode>& r) { return r.Get() == &node; }))
            continue;
        auto* rect = node.GetComponent<RectTransform>();
        if (!rect) continue;
        panelUp = true;
        Rect screen = rect->ScreenRect();
        if (screen.width < 4 || screen.height < 4) continue;
        Vec2 point = screen.Center();
        Graphic* top = EventSystem::Raycast(_scene, point);
        if (!top || EventSystem::FindHandler<IPointerClickHandler>(&top->Node()) != &node) continue;
        if (!best) best = Candidate{&node, point};
    }
    return best;
}

bool Autopilot::PressControls() {
    if (_pointerDown) {
        _input.SetPointer(false, _pointerAt);
        _pointerDown = false;
        _pointerCooldown = PressCooldown;
        return true;
    }
    bool panelUp = false;
    std::optional<Candidate> c = ControlToPress(panelUp);
    if (_pointerCooldown > 0) {
        --_pointerCooldown;
        return panelUp;
    }
    if (!c) {
        _watched = {};
        return panelUp;
    }
    if (_watched.Get() != c->node || Vec2::Distance(_watchedPoint, c->point) > 0.5f) {
        _watched = *c->node;
        _watchedPoint = c->point;
        _watchedFrames = 0;
        return panelUp;
    }
    if (++_watchedFrames < SettleFrames) return panelUp;
    _input.SetPointer(true, c->point);
    _pointerDown = true;
    _pointerAt = c->point;
    // Panels go when they close: their handles read empty and are dropped, so
    // a long run keeps only the controls still on screen.
    std::erase_if(_pressed, [](const Ref<SceneNode>& r) { return !r; });
    _pressed.push_back(*c->node);
    if (_presses.size() >= MaxPresses)
        _presses.erase(_presses.begin(), _presses.begin() + MaxPresses / 2);
    _presses.push_back(c->node->Path());
    _watched = {};
    return true;
}

// The target the map's arrow points at: the waiting buyer while carrying, else
// the first shop that is preparing or waiting.
std::optional<Autopilot::Goal> Autopilot::Target() const {
    if (targetOverride) {
        if (auto p = targetOverride()) return Goal{*p, nullptr, false};
        return std::nullopt;
    }
    if (!Logic::MapViewUI::Ins || !Logic::MapViewUI::Ins->Node().ActiveInHierarchy())
        return std::nullopt;
    Logic::Player& player = *Logic::Player::Ins;
    if (player.IsHaveOrder()) {
        for (const auto& b : Logic::BuyerMgr::Ins->AllBuyer())
            if (b && b->CurState() == Logic::BuyerState::WaitOrder)
                return Goal{b->GetTransform().Position(), &b->Node(), false};
        return std::nullopt;
    }
    for (const auto& s : Logic::ShopsMgr::Ins->AllShop()) {
        if (!s || s->CurState() == Logic::ShopState::Idle) continue;
        return Goal{s->GetTransform().Position(), &s->Node(), true};
    }
    return std::nullopt;
}

// Whether the bike overlaps a collider of `node` (a shop's or buyer's reach), with a
// margin, so that leaving it surely ends the contact.
bool Autopilot::Touching(Vec3 position, const SceneNode& node) {
    for (auto& c : node.Components())
        if (ComponentIs<Collider>(*c) && c->IsActiveAndEnabled() &&
            Physics::BoxOverlaps(static_cast<Collider&>(*c), position + Vec3{0, 0.5f, 0},
                                 {1.2f, 1.2f, 1.2f}))
            return true;
    return false;
}

void Autopilot::Drive() {
    if (!Logic::Player::Ins) return SetStick(std::nullopt);
    Vec3 position = Logic::Player::Ins->GetTransform().Position();
    std::optional<Goal> goal = Target();
    if (!goal) {
        _hasRoute = false;
        return SetStick(std::nullopt);
    }
    Vec3 target = goal->position;

    if (_escapeFrames > 0) {
        --_escapeFrames;
        if (_escapeFrames == 0) _hasRoute = false;
        return SetStick(_escapeDir);
    }
    if (++_framesWithoutProgress > StuckFrames) {
        _framesWithoutProgress = 0;
        if (Vec3::Distance(position, _lastProgressPos) < 0.5f && _stickHeld) {
            // Held against something: back off in a direction that turns each time.
            Vec3 back = FlatDirection(target, position);
            if (back.SqrLength() == 0) back = {1, 0, 0};
            _escapeDir = AvoidWalls(position, Turn(back, float((_escapeCount++ % 5) - 2) * 45));
            _escapeFrames = EscapeFrames;
            return SetStick(_escapeDir);
        }
        _lastProgressPos = position;
    }

    if (!_hasRoute || Vec3::Distance(_routeTarget, target) > 0.5f ||
        ++_framesSincePlan > ReplanFrames)
        PlanRoute(position, target);

    if (goal->node && goal->isShop) {
        // Only entering a shop's reach picks up: inside it with nothing picked up
        // (the goods were not ready on arrival), ride out along the street; near it
        // while it still prepares, wait outside.
        if (Touching(position, *goal->node)) {
            Vec3 away = FlatDirection(target, position);
            if (away.SqrLength() == 0) away = {1, 0, 0};
            Vec3 along = Vec3::Cross(Vec3::Up(), away);
            if (Vec3::Dot(along, _lastDirection) < 0) along = along * -1;
            return SetStick(AvoidWalls(position, along));
        }
        Vec3 approach = _route.size() >= 2 ? _route[_route.size() - 2] : target;
        if (goal->node->GetComponent<Logic::Shop>()->CurState() == Logic::ShopState::Making &&
            Vec3::Distance(Flat(position), Flat(approach)) < ShopWaitRadius)
            return SetStick(std::nullopt);
    }

    // A waypoint is reached when near, or passed: close by and already nearer to the
    // following one than the waypoint itself is (a detour around an enemy on it).
    while (_next + 1 < _route.size()) {
        Vec3 p = Flat(position), here = Flat(_route[_next]), after = Flat(_route[_next + 1]);
        float toHere = Vec3::Distance(p, here);
        bool passed =
            toHere < 2 * EnemyPass && Vec3::Distance(p, after) < Vec3::Distance(here, after);
        if (toHere >= WaypointReach && !passed) break;
        ++_next;
    }
    Vec3 aim = _route[_next];
    if (avoidEnemies) aim = AvoidEnemies(position, aim);
    Vec3 direction = FlatDirection(position, aim);
    if (direction.SqrLength() == 0) direction = FlatDirection(position, target);
    if (direction.SqrLength() == 0) return SetStick(std::nullopt);
    SetStick(AvoidWalls(position, direction));
}

// Dijkstra over the streets, from the point nearest the bike to the one nearest
// the target; streets passing close to an enemy cost so much that any other way
// is taken first.
void Autopilot::PlanRoute(Vec3 from, Vec3 to) {
    _route.clear();
    _next = 0;
    _hasRoute = true;
    _routeTarget = to;
    _framesSincePlan = 0;
    if (_roads && !_roads->nodes.empty()) {
        const auto& nodes = _roads->nodes;
        auto nearest = [&](Vec3 p) {
            size_t best = 0;
            float bestD = std::numeric_limits<float>::max();
            for (size_t i = 0; i < nodes.size(); ++i) {
                float d = Vec3::Distance(Flat(p), Flat(nodes[i]));
                if (d < bestD) bestD = d, best = i;
            }
            return best;
        };
        size_t start = nearest(from), goal = nearest(to);
        static const std::vector<Vec3> noEnemies;
        const std::vector<Vec3>& enemies = avoidEnemies ? EnemyPositions() : noEnemies;
        for (size_t e = 0; e + 1 < _roads->edges.size(); e += 2) {
            int a = _roads->edges[e], b = _roads->edges[e + 1];
            if (a < 0 || b < 0 || size_t(a) >= nodes.size() || size_t(b) >= nodes.size()) continue;
            float cost = Vec3::Distance(nodes[a], nodes[b]);
            // An enemy farther than the clearance from the street's bounds along x or z is
            // farther than that from the street itself.
            float minX = std::min(nodes[a].x, nodes[b].x) - EnemyClearance;
            float maxX = std::max(nodes[a].x, nodes[b].x) + EnemyClearance;
            float minZ = std::min(nodes[a].z, nodes[b].z) - EnemyClearance;
            float maxZ = std::max(nodes[a].z, nodes[b].z) + EnemyClearance;
            for (Vec3 enemy : enemies) {
                if (enemy.x < minX || enemy.x > maxX || enemy.z < minZ || enemy.z > maxZ) continue;
                if (SqrDistanceToSegment(enemy, nodes[a], nodes[b]) <
                    EnemyClearance * EnemyClearance)
                    cost += 1000;
            }
            _edgeCost[e / 2] = cost;
        }
        std::vector<float>& dist = _dist;
        std::vector<size_t>& prev = _prev;
        dist.assign(nodes.size(), std::numeric_limits<float>::max());
        prev.assign(nodes.size(), nodes.size());
        // A binary heap on a kept buffer, ordered as a min-priority queue of (distance, point).
        using Item = std::pair<float, size_t>;
        auto& open = _open;
        open.clear();
        auto later = std::greater<Item>();
        dist[start] = 0;
        open.push_back({0, start});
        while (!open.empty()) {
            std::pop_heap(open.begin(), open.end(), later);
            auto [d, n] = open.back();
            open.pop_back();
            if (d > dist[n]) continue;
            if (n == goal) break;
            for (size_t k = _linkStart[n]; k < _linkStart[n + 1]; ++k) {
                size_t m = _links[k].to;
                float c = _edgeCost[_links[k].edge];
                if (d + c < dist[m]) {
                    dist[m] = d + c;
                    prev[m] = n;
                    open.push_back({dist[m], m});
                    std::push_heap(open.begin(), open.end(), later);
                }
            }
        }
        if (dist[goal] < std::numeric_limits<float>::max()) {
            for (size_t n = goal; n != nodes.size(); n = prev[n]) _route.push_back(nodes[n]);
            std::reverse(_route.begin(), _route.end());
        }
        // Skip street points the bike has already passed on its way to the next one.
        while (_route.size() >= 2) {
            float along = 0;
            if (DistanceToSegment(from, _route[0], _route[1], &along) < 3 && along > 0) {
                _route.erase(_route.begin());
                continue;
            }
            break;
        }
        // The same at the far end: no detour to a street point beyond the target.
        while (_route.size() >= 2) {
            size_t k = _route.size();
            float along = 0;
            if (DistanceToSegment(to, _route[k - 2], _route[k - 1], &along) < 3 && along < 1) {
                _route.pop_back();
                continue;
            }
            break;
        }
    }
    _route.push_back(to);
}

// An enemy near the way to the next waypoint is passed at a side distance: the
// bike aims beside it, on the side it already rides on, until it is past.
Vec3 Autopilot::AvoidEnemies(Vec3 position, Vec3 aim) {
    Vec3 way = Flat(aim - position);
    float length = way.Length();
    if (length < 1e-3f) return aim;
    Vec3 dir = way * (1 / length);
    Vec3 left = Vec3::Cross(dir, Vec3::Up()) * -1;  // the perpendicular to the left of the way
    float nearest = EnemyLookAhead;
    std::optional<Vec3> detour;
    for (Vec3 enemy : EnemyPositions()) {
        Vec3 rel = Flat(enemy - position);
        float ahead = Vec3::Dot(rel, dir);
        float across = Vec3::Dot(rel, left);
        if (ahead < -1.0f || ahead > std::min(nearest, length + EnemyPass)) continue;
        if (std::fabs(across) >= EnemyPass) continue;
        nearest = std::max(ahead, 0.0f);
        // Pass on the side away from the enemy.
        float side = across > 0 ? -1.0f : 1.0f;
        detour = Flat(enemy) + left * (side * EnemyPass) + dir * 1.0f;
    }
    return detour ? Vec3{detour->x, aim.y, detour->z} : aim;
}

// The drive refuses to move while a wall lies within its look-ahead along the
// facing, so the heading is turned, as little as possible, to a free one.
Vec3 Autopilot::AvoidWalls(Vec3 position, Vec3 direction) const {
    auto blocked = [&](Vec3 d) {
        RaycastHit hit;
        if (!Physics::Raycast(position, d, hit, WallProbe)) return false;
        return hit.node && (hit.node->tag == "Wall" || (avoidEnemies && IsEnemy(*hit.node)));
    };
    if (!blocked(direction)) return direction;
    for (float step = 15; step <= 180; step += 15)
        for (float sign : {1.0f, -1.0f}) {
            Vec3 d = Turn(direction, sign * step);
            if (!blocked(d)) return d;
        }
    return direction;
}

void Autopilot::SetStick(std::optional<Vec3> direction) {
    _stickHeld = direction && direction->SqrLength() >= 1e-8f;
    if (!_stickHeld) {
        _input.SetStick(std::nullopt);
        return;
    }
    _lastDirection = *direction;
    _input.SetStick(Vec2{direction->x, direction->z});
}

// The ghost bike, its HUD line and the keeping of best runs.
#include "app/ghost_rider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/i18n/translations.h"
#include "engine/io/atomic_write.h"
#include "engine/io/move_aside.h"
#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

// Keeps each level's fastest win and rides it back beside the player. LevelStarted has to come
// first: it clears the run being recorded, builds the ghost nodes and loads the stored best.
// AfterFrame then adds the courier's place to the current path and moves the ghost along the best
// one, while Delivered turns the gap between the two into the HUD line. Won compares the finished
// run with the best and writes it when faster; Lost only stops the run. Both clear _running, and
// the per-level calls do nothing until the next LevelStarted.
constexpr float GhostOpacity = 0.4f;
constexpr float RideHeight = 0.6f;        // the courier's origin above the ground
constexpr double MaxSeconds = 60.0 * 60;  // a level longer than an hour keeps no ghost

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

// With x as the first argument the angle is 0 towards +z and 90 towards +x, which is the
// convention of GhostSample::yaw. The factor turns radians into degrees.
float YawOf(const Transform& t) {
    Vec3 f = t.Forward();
    return std::atan2(f.x, f.z) * 57.29578f;
}

// The turn from `a` to `b` the short way round, in degrees.
float TurnBetween(float a, float b) {
    // fmod keeps the sign, so d lies between -360 and 360 and one correction is enough. From 170
    // to -170, d is -340 and becomes 20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

}  // namespace

std::string TimeAgainstBest(double seconds) {
    // One decimal as shown; a tie reads as ahead by nothing.
    double shown = std::round(seconds * 10) / 10;
    // Rounding comes before the sign test, so 0.04 s behind shows as a tie and not as "+0.0". The
    // sign is written here, so fabs keeps snprintf from adding a second one.
    if (shown <= 0) return "\u2212" + Seconds(std::fabs(shown)) + " s";
    return "+" + Seconds(shown) + " s";
}

GhostRider::GhostRider(std::filesystem::path dir, std::string city)
    : _dir(std::move(dir)), _city(std::move(city)) {}

bool GhostRider::Shown() const {
    return _ghost && _ghost->ActiveInHierarchy();
}

std::optional<GhostRun> GhostRider::LoadBest(int level) {
    std::filesystem::path file = GhostPath(_dir, _city, level);
    std::error_code ec;
    // No file is the ordinary case of a level not yet won, so it gives no warning. With the error
    // code, exists answers false instead of throwing.
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    std::string text, why;
    std::optional<GhostRun> run;
    if (!FileRead::ReadCapped(file, GhostRun::MaxBytes, text, &why))
        why = "ghost: " + file.string() + ": " + why;
    else if ((run = ParseGhost(text, file.string(), &why)) &&
             (run->city != _city || run->level != level)) {
        // The contents must agree with the name: a level 1 ghost copied over the level 2 file
        // parses well but would ride the wrong route.
        why = "ghost: " + file.string() + ": holds level " + std::to_string(run->level) + " of " +
              run->city;
        run.reset();
    }
    if (run) return run;
    // Kept for the player to look at; the level is played without a ghost.
    std::string moveError;
    // Once moved aside, the file no longer has the ghost's name, so the next start of the level
    // finds none and does not warn again.
    auto moved = MoveAside(file, &moveError);
    Log::Warning(
        why + (moved ? "; moved aside to " + moved->string() : "; not moved aside: " + moveError));
    return std::nullopt;
}

void GhostRider::Build(Scene& scene) {
    // Starting a level again in the same scene must not add a second bike and label.
    if (_ghost) return;
    SceneNode* player = scene.Find("Player");
    SceneNode* ghost = scene.CreateNode("Ghost");
    if (player)
        for (const auto& child : player->Children()) {
            auto* renderer = child->GetComponent<MeshRenderer>();
            // Only direct children with a mesh are copied, and never the one named Goods. Without
            // a Player the ghost stays an empty node.
            if (!renderer || child->name == "Goods") continue;
            SceneNode* part = scene.CreateNode(child->name, &ghost->GetTransform());
            Transform& from = child->GetTransform();
            part->GetTransform().SetLocalPosition(from.LocalPosition());
            part->GetTransform().SetLocalRotation(from.LocalRotation());
            part->GetTransform().SetLocalScale(from.LocalScale());
            auto* copy = part->AddComponent<MeshRenderer>();
            copy->model = renderer->model;
            copy->mesh = renderer->mesh;
            copy->material = renderer->material;
            copy->opacity = GhostOpacity;
        }
    ghost->SetActive(false);
    _ghost = ghost;

    // The first overlay canvas gets the label. Where there is none, SetHud still keeps the text
    // for Hud().
    for (Canvas* canvas : scene.FindComponents<Canvas>()) {
        if (canvas->renderMode != RenderMode::ScreenSpaceOverlay) continue;
        SceneNode* label = scene.CreateNode("GhostTime");
        auto* rect = label->AddComponent<RectTransform>();
        rect->anchorMin = {0.5f, 1};
        rect->anchorMax = {0.5f, 1};
        rect->pivot = {0.5f, 1};
        rect->sizeDelta = {420, 48};
        label->GetTransform().SetParent(&canvas->GetTransform(), false);
        rect->SetAnchoredPosition({0, -64});
        auto* text = label->AddComponent<Text>();
        text->fontSize = 34;
        text->alignment = TextAnchor::UpperCenter;
        text->color = Color{1, 1, 1, 1};
        text->raycastTarget = false;  // presses go to what lies under it
        _label = label;
        break;
    }
}

void GhostRider::SetHud(const std::string& text) {
    // _show is read once in LevelStarted, so a changed setting counts from the next start of a
    // level.
    _hud = _show ? text : "";
    if (_label)
        if (auto* t = _label->GetComponent<Text>()) t->text = _hud;
}

void GhostRider::LevelStarted(Scene& scene, int level) {
    _level = level;
    _running = true;
    _current = GhostRun{};
    _current.city = _city;
    _current.level = level;
    // Room for three minutes of frames, so that keeping the path does not allocate as it goes.
    _current.path.reserve(60 * 60 * 3);
    _cursor = 0;
    _show = !SettingsStore::HasMain() || SettingsStore::Main().GetInt(SettingKey, 1) != 0;
    // Build comes before SetActive and SetHud, which need its nodes, and after _show is set, which
    // both depend on.
    Build(scene);
    _best = LoadBest(level);
    if (_ghost) _ghost->SetActive(_show && _best.has_value());
    SetHud(_best ? Tr("best ") + Seconds(_best->time) + " s" : "");
}

void GhostRider::AfterFrame(Scene& scene, double levelTime) {
    if (!_running || levelTime > MaxSeconds) return;
    // Found again only when the scene was made anew (an attract demo's end).
    if (!_player) _player = scene.Find("Player");
    if (SceneNode* player = _player.Get()) {
        const Transform& t = player->GetTransform();
        Vec3 p = t.Position();
        // Narrowed before the comparison, so that it is made in the precision of the stored
        // samples and their times strictly increase.
        float time = float(levelTime);
        // A frame with no game time (the intro panel, a pause) adds nothing to the path.
        if (_current.path.empty() || time > _current.path.back().time)
            _current.path.push_back({time, p.x, p.z, YawOf(t)});
    }
    if (!_best || !Shown()) return;
    const auto& path = _best->path;
    float time = float(levelTime);
    // The cursor normally moves on from the last frame's sample, so a frame passes over only the
    // few samples since then. It returns to the start when the time has gone back.
    if (_cursor >= path.size() || path[_cursor].time > time) _cursor = 0;
    while (_cursor + 1 < path.size() && path[_cursor + 1].time <= time) ++_cursor;
    GhostSample a = path[_cursor], b = _cursor + 1 < path.size() ? path[_cursor + 1] : a;
    float span = b.time - a.time;
    // With samples at 1 s and 2 s, a time of 1.5 gives k = 0.5. Past the last sample b equals a,
    // the span is 0 and the ghost rests there; the clamp holds it at the first sample before the
    // path begins.
    float k = span > 0 ? std::clamp((time - a.time) / span, 0.0f, 1.0f) : 0.0f;
    Transform& g = _ghost->GetTransform();
    g.SetPosition({a.x + (b.x - a.x) * k, RideHeight, a.z + (b.z - a.z) * k});
    g.SetRotation(Quat::Euler(0, a.yaw + TurnBetween(a.yaw, b.yaw) * k, 0));
}

void GhostRider::Delivered(double levelTime) {
    if (!_running) return;
    // Deliveries are matched by their order: the third is compared with the best run's third. Past
    // the best run's count the line stays as it was.
    size_t k = _current.deliveries.size();
    _current.deliveries.push_back(float(levelTime));
    if (_best && k < _best->deliveries.size())
        SetHud(TimeAgainstBest(levelTime - _best->deliveries[k]));
}

void GhostRider::Won(double levelTime) {
    if (!_running) return;
    _running = false;
    if (_ghost) _ghost->SetActive(false);
    if (_best) SetHud(TimeAgainstBest(levelTime - _best->time));
    if (levelTime > MaxSeconds || _current.path.empty()) return;
    // A tie keeps the older run. _best is not replaced here; the new file is read at the next
    // LevelStarted.
    if (_best && _best->time <= levelTime) return;
    _current.time = float(levelTime);
    std::string error;
    if (AtomicWrite::WriteFile(GhostPath(_dir, _city, _level), GhostText(_current), &error))
        Log::Info("ghost: level " + std::to_string(_level) + " best " + Seconds(levelTime) + " s");
    else
        Log::Warning("ghost: the best run is not kept: " + error);
}

void GhostRider::Lost() {
    _running = false;
    if (_ghost) _ghost->SetActive(false);
}

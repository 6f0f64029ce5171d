// The per-frame trace of --trace runs.
#include "ui/game_trace.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

#include "core/events/event_mgr.h"
#include "engine/app/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene_node.h"
#include "engine/settings/settings_store.h"
#include "engine/time/frame_clock.h"
#include "logic/buyer_mgr.h"
#include "logic/game_config_mgr.h"
#include "logic/level_mgr.h"
#include "logic/map_camera.h"
#include "logic/map_view_ui.h"
#include "logic/player.h"
#include "ui/camera_follow.h"
#include "ui/pause_menu.h"
#include "ui/tarvo_ui_controller.h"
#include "ui/wall_fader.h"

namespace {

// Builds a line of JSON by hand from the game's singletons and hands it to the stream in one
// piece. Watch subscribes to the level events, whose handlers keep the last outcome in _ended;
// State weighs that against the pause menu, the splash panel and the clock. Write adds positions,
// map, orders and faded buildings, and judges whether the courier is hidden from pixel counts when
// it has them, otherwise from BikeHidden's physics queries. Until Watch has run, a finished level
// reads as splash.
std::string Number(double v) {
    // JSON has no notation for NaN or infinity, so these become null.
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string Vector(Vec3 v) {
    return "[" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + "]";
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

GameTrace::GameTrace(std::ostream& out) : _out(out) {}

void GameTrace::Watch() {
    using Core::ELevelLife;
    auto& bus = Core::EventMgr::Ins();
    // Makes a handler that records one outcome. It holds a pointer to this trace, so the trace
    // must stay alive and in place while the bus may still raise these events.
    auto set = [this](Ended e) {
        return Core::EventHandler([this, e](const Core::EventArgs&) { _ended = e; });
    };
    bus.RegHandler(ELevelLife::OnLevelWin, set(Ended::Won));
    bus.RegHandler(ELevelLife::OnLevelFail, set(Ended::Lost));
    for (auto id :
         {ELevelLife::OnLevelStart, ELevelLife::OnLevelRestart, ELevelLife::OnStartNextLevel})
        bus.RegHandler(id, set(Ended::None));
}

std::string GameTrace::State() const {
    // Pause is asked first, so it wins over the splash, a finished level and a stopped clock.
    if (PauseMenu::Ins && PauseMenu::Ins->Paused()) return "paused";
    TarvoUIController* screens = TarvoUIController::Ins.Get();
    if (screens && screens->splashPanel && screens->splashPanel->ActiveInHierarchy())
        return "splash";
    // The outcome counts only while no level is running, so one left over cannot mask a level in
    // play.
    if (!Logic::LevelMgr::Ins().InGaming) {
        if (_ended == Ended::Won) return "won";
        if (_ended == Ended::Lost) return "lost";
        return "splash";
    }
    // Only the intro panel stops the clock of a running level.
    return Time::TimeScale() == 0 ? "intro" : "playing";
}

// Looks for a building around the camera first, then casts along the line from the camera to a
// point above the courier's origin. Without a camera or a courier the answer is false.
bool GameTrace::BikeHidden() {
    if (!CameraFollow::Ins || !Logic::Player::Ins) return false;
    const Transform& bike = Logic::Player::Ins->GetTransform();
    Vec3 eye = CameraFollow::Ins->GetTransform().Position();
    float height = WallFader::Ins ? WallFader::Ins->targetHeight : 0.8f;
    Vec3 aim = bike.Position() + Vec3{0, height, 0};
    Vec3 along = aim - eye;
    float left = along.Length();
    // A camera practically at the aim point gives no direction to divide out, and counts as seeing
    // the courier.
    if (left < 1e-4f) return false;
    Vec3 dir = along / left;
    // A camera inside a building sees its walls, whatever lies beyond.
    std::vector<Collider*> around;
    // The casts below do not report a collider they start inside, so a tiny box at the eye finds
    // it. Such a wall hides the courier even when it is faded.
    Physics::OverlapBox(around, eye, {0.05f, 0.05f, 0.05f}, {}, Layers::AllMask,
                        TriggerQuery::Ignore);
    for (Collider* c : around)
        if (c->Node().tag == "Wall") return true;
    Vec3 from = eye;
    // Each cast goes on past what it met; a collider the origin lies inside is
    // not met again, so a faded building is passed through.
    for (int i = 0; i < 64 && left > 0; ++i) {
        RaycastHit hit;
        // Nothing more stands within the distance left, so the view is clear.
        if (!Physics::Raycast(from, dir, hit, left)) return false;
        SceneNode* n = hit.node;
        if (n && n->tag == "Wall" && !(WallFader::Ins && WallFader::Ins->IsFaded(*n))) return true;
        // The extra 0.05 puts the next origin just beyond the surface met. A hit at 3 with 10 left
        // moves on 3.05 and leaves 6.95.
        float step = hit.distance + 0.05f;
        from = from + dir * step;
        left -= step;
    }
    return false;
}

// With 200 pixels the courier needs 180 showing: 179 count as hidden, 180 as in sight. No pixels
// at all is hidden too, tested first.
bool GameTrace::HiddenInPicture(int pixels, int visible) {
    return pixels <= 0 || double(visible) < SeenShare * double(pixels);
}

void GameTrace::Write(Engine& engine, long frame) {
    std::string line = "{\"frame\": " + std::to_string(frame);
    line += ", \"time\": " + Number(engine.Clock().Time());
    line += ", \"timeScale\": " + Number(Time::TimeScale());
    line += ", \"state\": " + Quoted(State());
    // Index 0 is written as level 1.
    line += ", \"level\": " + std::to_string(Logic::GameConfigMgr::Ins().CurLevelIndex() + 1);
    line += ", \"balance\": " +
            std::to_string(SettingsStore::Main().GetInt(TarvoUIController::COIN_KEY, 0));
    // With no courier the origin is written, whereas a missing camera gives null.
    Vec3 player = Logic::Player::Ins ? Logic::Player::Ins->GetTransform().Position() : Vec3{};
    line += ", \"player\": " + Vector(player);
    line += ", \"camera\": " +
            (CameraFollow::Ins ? Vector(CameraFollow::Ins->GetTransform().Position()) : "null");
    // The camera only pitches: the spring arm swings it up toward overhead, and riding down
    // the screen it tilts on past overhead, which Euler angles would tell as a half turn about
    // y; taken from its forward axis the pitch runs on past 90 degrees.
    if (CameraFollow::Ins) {
        Vec3 forward = CameraFollow::Ins->GetTransform().Forward();
        // A forward axis straight down, (0, -1, 0), gives 90 degrees; one tilted on past it, about
        // (0, -0.94, -0.34), gives 110.
        float pitch = std::atan2(-forward.y, forward.z) * 180.0f / float(M_PI);
        line += ", \"cameraPitch\": " + Number(pitch);
    }

    Logic::MapViewUI* map = Logic::MapViewUI::Ins.Get();
    const Transform* target = map && Logic::Player::Ins ? map->CurrentTarget() : nullptr;
    line += ", \"target\": " + (target ? Vector(target->Position()) : std::string("null"));
    // The arrow counts as shown only when both its own node and the map's are active in the
    // hierarchy.
    bool arrow = map && map->Node().ActiveInHierarchy() && map->transTargetDir &&
                 map->transTargetDir->Node().ActiveInHierarchy();
    line += std::string(", \"arrow\": ") + (arrow ? "true" : "false");
    line += ", \"map\": ";
    Camera* mapCamera =
        Logic::MapCamera::Ins ? Logic::MapCamera::Ins->GetComponent<Camera>() : nullptr;
    if (mapCamera && mapCamera->orthographic) {
        // Looking straight down with the top of the picture toward +z.
        Vec3 c = mapCamera->GetTransform().Position();
        // The orthographic size is half the picture's height: size 10 at aspect 1.5 reaches 10
        // along z and 15 along x. The corners are written as least x, least z, greatest x,
        // greatest z.
        float halfZ = mapCamera->orthographicSize, halfX = halfZ * mapCamera->Aspect();
        line += "[" + Number(c.x - halfX) + ", " + Number(c.z - halfZ) + ", " +
                Number(c.x + halfX) + ", " + Number(c.z + halfZ) + "]";
    } else {
        line += "null";
    }

    line += ", \"orders\": [";
    bool first = true;
    if (Logic::BuyerMgr::Ins)
        for (auto& buyer : Logic::BuyerMgr::Ins->AllBuyer()) {
            // Buyers in other states have no open order and are left out, so the list may be
            // empty.
            if (buyer->CurState() != Logic::BuyerState::WaitOrder) continue;
            line += std::string(first ? "" : ", ") + "{\"buyer\": " + Quoted(buyer->Node().name) +
                    ", \"left\": " + Number(buyer->RemainderDuration()) +
                    ", \"seconds\": " + Number(buyer->SecondsLeft()) + "}";
            first = false;
        }
    line += "], \"faded\": [";
    first = true;
    if (WallFader::Ins)
        for (const std::string& name : WallFader::Ins->FadedNames()) {
            line += std::string(first ? "" : ", ") + Quoted(name);
            first = false;
        }
    line += "]";
    // Drawn frames say from their pixels whether the courier is covered; others ask physics.
    int pixels = 0, visible = 0;
    bool hidden;
    // The callback may be unset or decline the frame; then both pixel keys are missing from the
    // line and physics decides.
    if (bikePixels && bikePixels(pixels, visible)) {
        line += ", \"bikePixels\": " + std::to_string(pixels) +
                ", \"bikeVisiblePixels\": " + std::to_string(visible);
        hidden = HiddenInPicture(pixels, visible);
    } else {
        hidden = BikeHidden();
    }
    line += std::string(", \"hidden\": ") + (hidden ? "true" : "false");
    line += "}\n";
    _out << line;
}

/*
 * Switches the map panel on and off with the level events and turns its arrow by the courier's
 * offset to the next target. The physics step and the late update share one routine, which asks
 * CurrentTarget for a shop or buyer and works on the x/z plane.
 */
#include "logic/map_view_ui.h"

#include <algorithm>
#include <cmath>

#include "core/events/event_mgr.h"
#include "logic/buyer_mgr.h"
#include "logic/player.h"
#include "logic/shops_mgr.h"

namespace Logic {
namespace {
constexpr float ArrowHideDistance = 200;  // world units; nearer targets need no arrow

// Degrees (0..180) between d and the map's "down" (0, -1).
float AngleFromDown(Vec2 d) {
    Vec2 down{0, -1};
    float lengths = d.Length() * down.Length();
    // A zero vector has no direction, and dividing by its length would give NaN.
    if (lengths < 1e-15f) return 0;
    // Rounding can push the cosine slightly past 1, where acos returns NaN, hence the clamp.
    return std::acos(std::clamp(Vec2::Dot(d, down) / lengths, -1.0f, 1.0f)) * Rad2Deg;
}
}  // namespace

void MapViewUI::Reflect(FieldVisitor& v) {
    v.Field("transTargetDir", transTargetDir);
}

void MapViewUI::OnInit() {
    using Core::ELevelLife;
    using H = Core::EventHandler;
    auto& bus = Core::EventMgr::Ins();
    bus.RegHandler(ELevelLife::OnLevelStart, H::Bind(this, &MapViewUI::OnGameStart));
    bus.RegHandler(ELevelLife::OnLevelRestart, H::Bind(this, &MapViewUI::OnGameStart));
    bus.RegHandler(ELevelLife::OnStartNextLevel, H::Bind(this, &MapViewUI::OnGameStart));
    bus.RegHandler(ELevelLife::OnLevelWin, H::Bind(this, &MapViewUI::OnGameWin));
    bus.RegHandler(ELevelLife::OnLevelFail, H::Bind(this, &MapViewUI::OnGameFail));
    Node().SetActive(false);
}

void MapViewUI::OnGameStart(const Core::EventArgs&) {
    Node().SetActive(true);
}
void MapViewUI::OnGameWin(const Core::EventArgs&) {
    Node().SetActive(false);
}
void MapViewUI::OnGameFail(const Core::EventArgs&) {
    Node().SetActive(false);
}

// A shop counts from the moment it starts making, so the arrow leads there before the goods are
// ready.
const Transform* MapViewUI::CurrentTarget() const {
    if (Player::Ins->IsHaveOrder()) {
        for (auto& buyer : BuyerMgr::Ins->AllBuyer())
            if (buyer->CurState() == BuyerState::WaitOrder) return &buyer->GetTransform();
    } else {
        for (auto& shop : ShopsMgr::Ins->AllShop())
            if (shop->CurState() != ShopState::Idle) return &shop->GetTransform();
    }
    return nullptr;
}

void MapViewUI::LateUpdate() {
    FixedUpdate();
}

void MapViewUI::FixedUpdate() {
    Player& player = *Player::Ins;
    const Transform* target = CurrentTarget();
    if (!target) return;

    Vec3 from = player.GetTransform().Position();
    Vec3 to = target->Position();
    SceneNode& arrow = transTargetDir->Node();
    if (Vec3::Distance(to, from) <= ArrowHideDistance) {
        arrow.SetActive(false);
        return;
    }
    arrow.SetActive(true);
    Vec2 d{to.x - from.x, to.z - from.z};
    // The distance test above includes height, so a target straight above or below can get here
    // with no x/z offset; the arrow then rests at rotation 0.
    d = d.Length() > 1e-5f ? d / d.Length() : Vec2{0, 0};
    float theta = AngleFromDown(d);
    // The angle is unsigned, so the side comes from d.x: a target at +x gives 90 and swings the
    // arrow from down to right, one at -x gives -90.
    transTargetDir->SetLocalRotation(Quat::AngleAxis(d.x >= 0 ? theta : -theta, {0, 0, 1}));
}

}  // namespace Logic

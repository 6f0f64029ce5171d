#include "logic/buyer.h"

#include <algorithm>
#include <vector>

#include "core/events/event_mgr.h"
#include "core/util/tween_number.h"
#include "core/util/util_random.h"
#include "engine/log/log.h"
#include "engine/time/frame_clock.h"
#include "logic/child_lookup.h"
#include "logic/game_config_mgr.h"
#include "logic/presentation_hooks.h"
#include "logic/shops_mgr.h"

namespace Logic {
namespace {
constexpr int DeliveryCoinCount = 20;  // coins flown to the counter per delivery
}

void Buyer::Reflect(FieldVisitor& v) {
    v.Field("objWaitMark", objWaitMark);
}

void Buyer::SetCurState(BuyerState state) {
    curState = state;
    OnUpdateBuyerState();
}

void Buyer::OnInit() {
    objMapMark = ChildAt(Node(), "MapMark");
    if (ShopsMgr::Ins) _idleShops.reserve(ShopsMgr::Ins->AllShop().size());
    OnUpdateBuyerState();
    using H = Core::EventHandler;
    auto& bus = Core::EventMgr::Ins();
    bus.RegHandler(Core::EOrder::OnOrderSongDa, H::Bind(this, &Buyer::OnOrderSongDa));
    bus.RegHandler(Core::ELevelLife::OnLevelReset, H::Bind(this, &Buyer::OnLevelReset));
    bus.RegHandler(Core::ELevelLife::OnLevelFail, H::Bind(this, &Buyer::OnLevelFail));
}

// The manager only calls this on idle buyers, so the own state is not consulted.
void Buyer::XiaDan() {
    _idleShops.clear();
    for (auto& shop : ShopsMgr::Ins->AllShop())
        if (shop->CurState() == ShopState::Idle) _idleShops.push_back(shop);
    if (_idleShops.empty()) {
        Log::Warning("Buyer " + Node().Path() + ": no shop is idle, no order placed");
        return;
    }
    _targetShop = *Util::RandomGet(_idleShops);
    SetCurState(BuyerState::WaitOrder);

    const LevelConfig& level = GameConfigMgr::Ins().CurLevelConfig();
    _curOrderMaxWaitDuration = Util::Random(level.BuyerMinWaitDuration, level.BuyerMaxWaitDuration);
    Core::EventMgr::Ins().Notify(Core::EOrder::OnXiaDan, Core::EventArgs::Of(_targetShop.Get()));

    // The default easing: only the total duration matters for the time-out.
    // The countdown ends with the buyer (OnDestroy), so it may call it by pointer; a pointer
    // keeps the callbacks small enough to be held without an allocation.
    Buyer* self = this;
    float wait = static_cast<float>(_curOrderMaxWaitDuration);
    _remainder = wait;
    _waitStartedAt = Time::GameTime();
    tweenerOnUpdateRemainderDuration = Util::TweenNumber(
        wait, 0, wait, [self](float left) { self->OnUpdateRemainderDuration(left); },
        [self] { self->OnOrderTimeOut(); });
}

float Buyer::SecondsLeft() const {
    if (curState != BuyerState::WaitOrder) return 0;
    double waited = Time::GameTime() - _waitStartedAt;
    return float(std::max(0.0, double(_curOrderMaxWaitDuration) - waited));
}

void Buyer::OnUpdateRemainderDuration(float remainderWaitDuration) {
    _remainder = remainderWaitDuration;
    Core::EventMgr::Ins().Notify(
        Core::EOrder::OnUpdateRemainderDuration,
        Core::EventArgs::Of(remainderWaitDuration, _curOrderMaxWaitDuration));
}

// The countdown stops before the notification: the next order, opened by its
// handlers, may start a new countdown on this very buyer.
void Buyer::OnOrderTimeOut() {
    SetCurState(BuyerState::Idle);
    StopCountdown();
    Core::EventMgr::Ins().Notify(Core::EOrder::OnOrderTimeOut,
                                 Core::EventArgs::Of(_targetShop.Get()));
}

void Buyer::OnOrderSongDa(const Core::EventArgs& obj) {
    if (obj.Get<Buyer>(0) != this) return;
    SetCurState(BuyerState::Idle);
    StopCountdown();
    PresentationHooks::Ins().ShowMoneyEffect(objWaitMark->GetTransform().Position(),
                                             DeliveryCoinCount);
}

// Silent: no time-out and no money change.
void Buyer::OnLevelReset(const Core::EventArgs&) {
    SetCurState(BuyerState::Idle);
    StopCountdown();
}

// The marks stay: the order is still open, only frozen until the retry.
void Buyer::OnLevelFail(const Core::EventArgs&) {
    StopCountdown();
}

void Buyer::OnUpdateBuyerState() {
    bool waiting = curState == BuyerState::WaitOrder;
    objWaitMark->SetActive(waiting);
    objMapMark->SetActive(waiting);
}

// Stopping never runs the finish callback.
void Buyer::OnDestroy() {
    StopCountdown();
}

void Buyer::StopCountdown() {
    if (tweenerOnUpdateRemainderDuration) tweenerOnUpdateRemainderDuration.Kill();
}

}  // namespace Logic

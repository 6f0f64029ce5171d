/*
 * Keeps the courier's carrying flag and turns trigger contacts into bus events. OnTouchNode only
 * checks the state and notifies; the flag changes in the handlers registered by OnInit, which go
 * through SetIsHaveOrder so that the goods and the bar follow it.
 */
#include "logic/player.h"

#include <string_view>

#include "core/events/event_mgr.h"
#include "logic/buyer.h"
#include "logic/child_lookup.h"
#include "logic/level_mgr.h"
#include "logic/presentation_hooks.h"
#include "logic/shop.h"

#include "engine/physics/collider.h"

namespace Logic {
namespace {

SceneNode* ColliderNode(Collider& other) { return &other.Node(); }

// A case-sensitive substring test, so a numbered copy such as "Shop (1)" still counts as a shop.
bool Contains(std::string_view name, std::string_view part) {
    return name.find(part) != std::string_view::npos;
}

}  // namespace

void Player::Reflect(FieldVisitor& v) {
    v.Field("imgSliderRemainderDuration", imgSliderRemainderDuration);
    v.Field("objGoods", objGoods);
}

void Player::SetIsHaveOrder(bool value) {
    isHaveOrder = value;
    OnUpdatePlayState();
}

void Player::OnInit() {
    // Has to be found before OnUpdatePlayState below, which dereferences it.
    transRemainderDurationBar = ChildAt(Node(), "RemainderDurationBar").GetTransform();
    startPos = GetTransform().Position();
    OnUpdatePlayState();

    using Core::ELevelLife;
    using Core::EOrder;
    using H = Core::EventHandler;
    auto& bus = Core::EventMgr::Ins();
    bus.RegHandler(EOrder::OnUpdateRemainderDuration,
                   H::Bind(this, &Player::OnUpdateRemainderDuration));
    bus.RegHandler(EOrder::OnOrderNaDao, H::Bind(this, &Player::OnOrderNaDao));
    bus.RegHandler(EOrder::OnOrderSongDa, H::Bind(this, &Player::OnOrderSongDa));
    bus.RegHandler(EOrder::OnOrderTimeOut, H::Bind(this, &Player::OnOrderTimeOut));
    bus.RegHandler(EOrder::OnXiaDan, H::Bind(this, &Player::OnXiaDan));
    bus.RegHandler(ELevelLife::OnLevelReset, H::Bind(this, &Player::OnResetLevel));
}

// Ties the bar to the flag, although OnXiaDan shows the bar while the flag is still false. A call
// between order and pickup would therefore hide it.
void Player::OnUpdatePlayState() {
    objGoods->SetActive(isHaveOrder);
    transRemainderDurationBar->Node().SetActive(isHaveOrder);
}

// A new order shows the full bar even before the goods are picked up.
void Player::OnXiaDan(const Core::EventArgs&) {
    PresentationHooks::Ins().SetFillAmount(*imgSliderRemainderDuration, 1.0f);
    transRemainderDurationBar->Node().SetActive(true);
}

void Player::OnUpdateRemainderDuration(const Core::EventArgs& obj) {
    // Argument 0 is the time left and argument 1 the full wait: 15 left of 60 gives a fill of
    // 0.25.
    float fill = obj.Float(0) / static_cast<float>(obj.Int(1));
    PresentationHooks::Ins().SetFillAmount(*imgSliderRemainderDuration, fill);
}

void Player::OnOrderNaDao(const Core::EventArgs&) {
    SetIsHaveOrder(true);
}

void Player::OnOrderSongDa(const Core::EventArgs&) {
    SetIsHaveOrder(false);
    transRemainderDurationBar->Node().SetActive(false);
    PresentationHooks::Ins().PlayUISound("coin");
}

// An order may run out before pickup, when the flag is already false but the bar is showing.
// SetIsHaveOrder refreshes even if the flag does not change, so the bar goes in that case too.
void Player::OnOrderTimeOut(const Core::EventArgs&) {
    SetIsHaveOrder(false);
    transRemainderDurationBar->Node().SetActive(false);
}

// Rotation and velocity are left as they are.
void Player::OnResetLevel(const Core::EventArgs&) {
    SetIsHaveOrder(false);
    GetTransform().SetPosition(startPos);
}

void Player::OnTriggerEnter(Collider& other) {
    if (SceneNode* node = ColliderNode(other)) OnTouchNode(*node);
}

void Player::OnTouchNode(SceneNode& node) {
    bool isBuyer = Contains(node.name, "Buyer");
    bool isShop = Contains(node.name, "Shop");
    bool isEnemy = Contains(node.name, "Enemy");
    Shop* shop = node.GetComponent<Shop>();
    Buyer* buyer = node.GetComponent<Buyer>();
    // LevelMgr clears this on a win or a failure, so later contacts send nothing until the next
    // level start.
    bool inGaming = LevelMgr::Ins().InGaming;
    auto& bus = Core::EventMgr::Ins();
    // The goods must be ready: touching a shop that is still making does nothing. The event
    // carries the shop because every shop hears it and only the one named returns to Idle. If this
    // test fails, the buyer and enemy tests still run, so a name containing several of the words
    // can match a later role.
    if (isShop && !isHaveOrder && shop && shop->CurState() == ShopState::Wait && inGaming)
        bus.Notify(Core::EOrder::OnOrderNaDao, Core::EventArgs::Of(shop));
    else if (isBuyer && isHaveOrder && buyer && buyer->CurState() == BuyerState::WaitOrder &&
             inGaming)
        bus.Notify(Core::EOrder::OnOrderSongDa, Core::EventArgs::Of(buyer));
    else if (isEnemy && inGaming)
        bus.Notify(Core::ELevelLife::OnLevelFail);
}

}  // namespace Logic

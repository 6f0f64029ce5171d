#include "logic/shop.h"

#include "core/events/event_mgr.h"
#include "core/util/tween_number.h"
#include "logic/child_lookup.h"
#include "logic/game_config_mgr.h"
#include "logic/presentation_hooks.h"

namespace Logic {

void Shop::Reflect(FieldVisitor& v) {
    v.Field("objMakingMark", objMakingMark);
    v.Field("spriteFoodIcon", spriteFoodIcon);
}

void Shop::SetCurState(ShopState state) {
    curState = state;
    OnUpdateShopState();
}

void Shop::OnInit() {
    SceneNode& node = Node();
    objMapMark = ChildAt(node, "MapMark");
    imgFoodBG = ChildAt(node, "ObjMakingMark/RemainderWaitBar/Image (1)");
    imgFood = ChildAt(*imgFoodBG, "Image");
    auto& ui = PresentationHooks::Ins();
    ui.SetSprite(*objMapMark, spriteFoodIcon);
    ui.SetSprite(*imgFoodBG, spriteFoodIcon);
    ui.SetSprite(*imgFood, spriteFoodIcon);
    // The bar keeps facing the main camera.
    ui.FaceMainCamera(ChildAt(node, "ObjMakingMark/RemainderWaitBar"));

    using Core::ELevelLife;
    using Core::EOrder;
    using H = Core::EventHandler;
    auto& bus = Core::EventMgr::Ins();
    bus.RegHandler(EOrder::OnXiaDan, H::Bind(this, &Shop::OnXiaDan));
    bus.RegHandler(EOrder::OnOrderNaDao, H::Bind(this, &Shop::OnOrderNaDao));
    bus.RegHandler(EOrder::OnOrderTimeOut, H::Bind(this, &Shop::OnOrderTimeOut));
    bus.RegHandler(ELevelLife::OnLevelReset, H::Bind(this, &Shop::OnLevelReset));
    OnUpdateShopState();
}

// Both marks show while an order is here (making or waiting).
void Shop::OnUpdateShopState() {
    objMakingMark->SetActive(false);
    objMapMark->SetActive(false);
    if (curState != ShopState::Idle) {
        objMakingMark->SetActive(true);
        objMapMark->SetActive(true);
    }
}

// Buyers only name idle shops, so the own state is not consulted.
void Shop::OnXiaDan(const Core::EventArgs& obj) {
    if (obj.Get<Shop>(0) != this) return;
    SetCurState(ShopState::Making);
    curShopMakeDuration = GameConfigMgr::Ins().CurLevelConfig().ShopMakeOrderDuration;
    // The countdown ends with the shop (OnDestroy), so it may call it by pointer; a pointer
    // keeps the callbacks small enough to be held without an allocation.
    Shop* self = this;
    tweenerOnUpdateRemainderDuration =
        Util::TweenNumber(
            static_cast<float>(curShopMakeDuration), 0, static_cast<float>(curShopMakeDuration),
            [self](float left) { self->OnUpdateRemainderDuration(left); },
            [self] { self->OnMakeFinish(); })
            .SetEase(Ease::Linear);
}

// The icon fills from empty to full over the preparation.
void Shop::OnUpdateRemainderDuration(float obj) {
    float fill = 1.0f - obj / static_cast<float>(curShopMakeDuration);
    PresentationHooks::Ins().SetFillAmount(*imgFood, fill);
}

void Shop::OnMakeFinish() {
    SetCurState(ShopState::Wait);
    Core::EventMgr::Ins().Notify(Core::EOrder::OnMakeFinish);
}

void Shop::OnOrderNaDao(const Core::EventArgs& obj) {
    if (obj.Get<Shop>(0) != this) return;
    SetCurState(ShopState::Idle);
}

// An order may run out while its goods are still being made (a wait shorter than
// the preparation); the countdown stops too, or it would later turn this idle shop
// to Wait without an order.
void Shop::OnOrderTimeOut(const Core::EventArgs& obj) {
    if (obj.Get<Shop>(0) != this) return;
    SetCurState(ShopState::Idle);
    StopCountdown();
}

void Shop::OnLevelReset(const Core::EventArgs&) {
    SetCurState(ShopState::Idle);
    StopCountdown();
}

// Stopping never runs the finish callback.
void Shop::OnDestroy() {
    StopCountdown();
}

void Shop::StopCountdown() {
    if (tweenerOnUpdateRemainderDuration) tweenerOnUpdateRemainderDuration.Kill();
}

}  // namespace Logic

// A buyer: places an order at a random idle shop, waits for the goods and times
// out when its waiting time runs out.
#pragma once

#include <cstdint>
#include <vector>

#include "core/events/event_args.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"
#include "engine/tween/tween.h"
#include "logic/shop.h"

namespace Logic {

enum class BuyerState : int32_t {
    Idle = 0,       // no open order; may be chosen for the next one
    WaitOrder = 1,  // waiting for the goods of its order
};

class Buyer final : public Component {
    TARVO_COMPONENT("Logic::Buyer")
public:
    Ref<SceneNode>
        objWaitMark;  // set in the scene: the mark over the buyer; the coin effect starts there
    Ref<SceneNode> objMapMark;               // child "MapMark": the buyer's marker on the map
    Tween tweenerOnUpdateRemainderDuration;  // the running waiting countdown

    void Reflect(FieldVisitor& v) override;
    void OnDestroy() override;

    BuyerState CurState() const { return curState; }
    // Stores the state, then refreshes the marks.
    void SetCurState(BuyerState state);

    void OnInit();
    // Places an order at a random idle shop. With no idle shop there is nothing to
    // order from: no order is opened and a warning is logged.
    void XiaDan();
    void OnUpdateRemainderDuration(float remainderWaitDuration);
    void OnOrderTimeOut();
    void OnOrderSongDa(const Core::EventArgs& obj);
    void OnLevelReset(const Core::EventArgs&);
    // A lost level holds its open order: the countdown stops, so no time-out is
    // charged behind the lose panel; the retry's reset makes the buyer idle.
    void OnLevelFail(const Core::EventArgs&);
    void OnUpdateBuyerState();

    // Seconds left of the open order (0 when idle).
    float RemainderDuration() const { return curState == BuyerState::WaitOrder ? _remainder : 0; }
    int CurOrderMaxWaitDuration() const { return _curOrderMaxWaitDuration; }
    // Seconds of the whole wait not yet waited, on the game clock (0 when idle): what the
    // player is told, whatever curve the countdown's bar follows.
    float SecondsLeft() const;

private:
    void StopCountdown();

    BuyerState curState = BuyerState::Idle;
    int _curOrderMaxWaitDuration = 0;   // seconds of waiting drawn for the current order
    float _remainder = 0;               // seconds left, as the countdown last reported
    double _waitStartedAt = 0;          // game seconds when the current order was placed
    Ref<Shop> _targetShop;              // the shop of the current (or last) order
    std::vector<Ref<Shop>> _idleShops;  // reused by every order
};

}  // namespace Logic

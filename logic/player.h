// The courier: carries at most one order's goods, shows the buyer's remaining
// waiting time, and turns contacts with shops, buyers and enemies into order events.
#pragma once

#include "core/events/event_args.h"
#include "core/tessel/singleton_mono.h"
#include "engine/math/vec.h"
#include "engine/scene/scene_node.h"

namespace Logic {

class Player final : public SingletonMono<Player> {
    TARVO_COMPONENT("Logic::Player")
public:
    Ref<SceneNode> imgSliderRemainderDuration;  // set in the scene: fill image of the bar
    Ref<Transform>
        transRemainderDurationBar;  // child "RemainderDurationBar": the bar over the bike
    Vec3 startPos;                  // world position at OnInit; where a reset returns it
    Ref<SceneNode> objGoods;        // set in the scene: goods shown while carrying

    void Reflect(FieldVisitor& v) override;

    bool IsHaveOrder() const { return isHaveOrder; }
    // Stores the flag, then shows or hides the goods and the bar.
    void SetIsHaveOrder(bool value);

    void OnInit();
    void OnUpdatePlayState();
    void OnXiaDan(const Core::EventArgs&);
    void OnUpdateRemainderDuration(const Core::EventArgs& obj);
    void OnOrderNaDao(const Core::EventArgs&);
    void OnOrderSongDa(const Core::EventArgs&);
    void OnOrderTimeOut(const Core::EventArgs&);
    void OnResetLevel(const Core::EventArgs&);

    // A trigger contact began: the touched collider's node decides.
    void OnTriggerEnter(Collider& other) override;
    // The contact rule. The node's name gives the role ("Shop", then "Buyer", then
    // "Enemy"); a shop or buyer name without that component is ignored. At most one
    // event is sent, and only while a level runs.
    void OnTouchNode(SceneNode& node);

private:
    bool isHaveOrder = false;
};

}  // namespace Logic

// A shop: prepares the goods of the order that names it, then waits for the courier.
#pragma once

#include <cstdint>
#include <string>

#include "core/events/event_args.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"
#include "engine/tween/tween.h"

namespace Logic {

enum class ShopState : int32_t {
    Idle = 0,    // no order; a buyer may choose it
    Making = 1,  // preparing the goods
    Wait = 2,    // goods ready, waiting for the courier
};

class Shop final : public Component {
    TARVO_COMPONENT("Logic::Shop")
public:
    Ref<SceneNode> objMakingMark;  // set in the scene: the mark holding the preparation bar
    std::string spriteFoodIcon;    // set in the scene: this shop's food icon (sprite asset)
    Ref<SceneNode> objMapMark;     // child "MapMark": the sprite shown on the map
    Ref<SceneNode> imgFood;        // image "Image" under imgFoodBG; its fill shows the progress
    Ref<SceneNode> imgFoodBG;      // image "ObjMakingMark/RemainderWaitBar/Image (1)"
    Tween tweenerOnUpdateRemainderDuration;  // the running preparation countdown
    int curShopMakeDuration = 0;             // seconds of preparation of the current order

    void Reflect(FieldVisitor& v) override;
    void OnDestroy() override;

    ShopState CurState() const { return curState; }
    // Stores the state, then refreshes the marks.
    void SetCurState(ShopState state);

    void OnInit();
    void OnUpdateShopState();
    void OnXiaDan(const Core::EventArgs& obj);
    void OnUpdateRemainderDuration(float obj);
    void OnMakeFinish();
    void OnOrderNaDao(const Core::EventArgs& obj);
    void OnOrderTimeOut(const Core::EventArgs& obj);
    void OnLevelReset(const Core::EventArgs&);

private:
    void StopCountdown();

    ShopState curState = ShopState::Idle;
};

}  // namespace Logic

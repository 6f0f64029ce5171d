// Whole seconds of the wait not yet waited, rounded up, so "0" only shows when the time is
// out; the bar beside it follows the countdown's eased value, the number does not.
#include "ui/order_time_label.h"

#include <cmath>
#include <string>

#include "engine/scene/scene_node.h"
#include "engine/ui/text.h"
#include "logic/buyer_mgr.h"

void OrderTimeLabel::Update() {
    auto* label = GetComponent<Text>();
    if (!label || !Logic::BuyerMgr::Ins) return;
    float left = 0;
    for (auto& buyer : Logic::BuyerMgr::Ins->AllBuyer())
        if (buyer->CurState() == Logic::BuyerState::WaitOrder) {
            left = buyer->SecondsLeft();
            break;
        }
    int seconds = int(std::ceil(std::max(left, 0.0f)));
    if (seconds == _shown) return;
    _shown = seconds;
    label->text = std::to_string(seconds);
}

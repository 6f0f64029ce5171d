// The late-order notice: shown on each time-out, hidden again after a while.
#include "ui/late_order_notice.h"

#include <string>

#include "core/events/event_mgr.h"
#include "engine/i18n/translations.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"
#include "engine/ui/text.h"
#include "logic/game_config_mgr.h"
#include "ui/audio_manager.h"

void LateOrderNotice::Reflect(FieldVisitor& v) {
    v.Field("showSeconds", showSeconds);
}

// The sign is part of the number handed to Fill, not of the translated sentence: a charge of 15
// gives "Late order −15" in English. Callers pass the charge as a positive amount.
std::string LateOrderNotice::Words(int coins) {
    // U+2212, the minus sign.
    std::string n = "\u2212" + std::to_string(coins);
    return Translations::Fill(Tr("Late order {0}"), {n});
}

void LateOrderNotice::Start() {
    // Only the label is switched off, not the node, because Update on this component has to go on
    // counting.
    if (auto* label = GetComponent<Text>()) label->SetEnabled(false);
    // The charge is the level manager's: half the order's money.
    auto show = [self = Ref<LateOrderNotice>(this)](const Core::EventArgs&) {
        if (self) self->Show(Logic::GameConfigMgr::Ins().CurLevelConfig().OrderMoney / 2);
    };
    Core::EventMgr::Ins().RegHandler(Core::EOrder::OnOrderTimeOut, Core::EventHandler(show));
}

void LateOrderNotice::Show(int coins) {
    // A time-out during a running notice starts the full time again with the new charge; the times
    // do not add up.
    _left = showSeconds;
    if (auto* label = GetComponent<Text>()) {
        label->text = Words(coins);
        label->SetEnabled(true);
    }
    if (AudioManager::Ins) AudioManager::Ins->PlayUISound("late");
}

void LateOrderNotice::Update() {
    // Idle state: the label is hidden once, on the frame where the count crosses zero. With 2
    // seconds and frames of 0.5, that is the fourth frame.
    if (_left <= 0) return;
    _left -= Time::UnscaledDeltaTime();
    if (_left > 0) return;
    if (auto* label = GetComponent<Text>()) label->SetEnabled(false);
}

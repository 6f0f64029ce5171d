/*
 * Turns panel clicks into showing the stick or into pairs of level events on the shared bus. The
 * reset goes out first in each pair, so listeners clear the old attempt before the next begins.
 */
#include "ui/panel_handler.h"

#include "core/events/event_mgr.h"
#include "ui/tarvo_ui_controller.h"

void PanelHandler::OnClickStartBtn(int /*level*/) {
    TarvoUIController::Ins->joystick->SetActive(true);
}

void PanelHandler::OnClickNextLevel() {
    auto& bus = Core::EventMgr::Ins();
    bus.Notify(Core::ELevelLife::OnLevelReset);
    bus.Notify(Core::ELevelLife::OnStartNextLevel);
}

void PanelHandler::OnClickResetLevel() {
    auto& bus = Core::EventMgr::Ins();
    bus.Notify(Core::ELevelLife::OnLevelReset);
    bus.Notify(Core::ELevelLife::OnLevelRestart);
}

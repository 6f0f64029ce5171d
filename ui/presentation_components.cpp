// Registration of the presentation components and the operations scene bindings call.
#include "ui/presentation_components.h"

#include "engine/scene/component_registry.h"
#include "ui/cover_fit.h"
#include "ui/audio_manager.h"
#include "ui/autorotate.h"
#include "ui/billboard_fx.h"
#include "ui/camera_follow.h"
#include "ui/coin_effect_mgr.h"
#include "ui/color_correction_ctrl.h"
#include "ui/game_floating_joystick.h"
#include "ui/gui_test_mgr.h"
#include "ui/keep_on_screen.h"
#include "ui/late_order_notice.h"
#include "ui/order_time_label.h"
#include "ui/panel_handler.h"
#include "ui/pause_menu.h"
#include "ui/player_full_control.h"
#include "ui/popup.h"
#include "ui/popup_opener.h"
#include "ui/settings_panel.h"
#include "ui/target_marker.h"
#include "ui/tarvo_ui_controller.h"
#include "ui/test.h"
#include "ui/ui_currency_collect.h"
#include "ui/wall_fader.h"

namespace {
// A button binding names a component type and one of these operations.
template <class T>
void Operation(const char* name, void (T::*op)()) {
    // T comes from the method pointer: `&Popup::Close` registers "Close" under Popup's type name.
    // A method merely inherited would deduce the base class and register under that name instead,
    // so pass methods the class declares itself. The cast is unchecked and relies on the registry
    // handing over a component of the type registered here.
    ComponentRegistry::RegisterOperation(T::StaticTypeName, name,
                                         [op](Component& c) { (static_cast<T&>(c).*op)(); });
}
}  // namespace

// Types are registered first, then the operations that bindings may call on them. Both lists are
// kept by hand: a new component needs a line in the first, and each method a control should reach
// needs one in the second.
void RegisterPresentationComponents() {
    ComponentRegistry::Register<AudioManager>();
    ComponentRegistry::Register<TarvoUIController>();
    ComponentRegistry::Register<PanelHandler>();
    ComponentRegistry::Register<CoinEffectMgr>();
    ComponentRegistry::Register<UICurrencyCollect>();
    ComponentRegistry::Register<PopupOpener>();
    ComponentRegistry::Register<Popup>();
    ComponentRegistry::Register<Player_FullControl>();
    ComponentRegistry::Register<GameFloatingJoystick>();
    ComponentRegistry::Register<CameraFollow>();
    ComponentRegistry::Register<BillboardFX>();
    ComponentRegistry::Register<Autorotate>();
    ComponentRegistry::Register<ColorCorrectionCtrl>();
    ComponentRegistry::Register<GUITestMgr>();
    ComponentRegistry::Register<Test>();
    ComponentRegistry::Register<PauseMenu>();
    ComponentRegistry::Register<SettingsPanel>();
    ComponentRegistry::Register<OrderTimeLabel>();
    ComponentRegistry::Register<WallFader>();
    ComponentRegistry::Register<LateOrderNotice>();
    ComponentRegistry::Register<KeepOnScreen>();
    ComponentRegistry::Register<TargetMarker>();
    ComponentRegistry::Register<CoverFit>();

    // The string is what a binding names, separate from the method pointer beside it. Renaming the
    // method leaves bindings working; changing the string breaks those that use the old one.
    Operation("OnClickStartGame", &TarvoUIController::OnClickStartGame);
    Operation("OnClickPopInfoBtn", &TarvoUIController::OnClickPopInfoBtn);
    Operation("OnClickBtnPrivacy", &TarvoUIController::OnClickBtnPrivacy);
    // The intro panels' start control; its level argument is not read.
    ComponentRegistry::RegisterOperation(
        PanelHandler::StaticTypeName, "OnClickStartBtn",
        [](Component& c) { static_cast<PanelHandler&>(c).OnClickStartBtn(0); });
    Operation("OnClickNextLevel", &PanelHandler::OnClickNextLevel);
    // Sends reset and restart only. The pause menu's retry, registered below, also resumes the
    // clock and closes open popups before sending the same two events.
    Operation("OnClickResetLevel", &PanelHandler::OnClickResetLevel);
    // Meant for a popup that Open has shown: closing uses the background Open created, and throws
    // when the panel has no Animator.
    Operation("Close", &Popup::Close);
    // OpenPopup is virtual, and a call through a method pointer keeps that: a component derived
    // from PopupOpener runs its own override.
    Operation("OpenPopup", &PopupOpener::OpenPopup);
    Operation("OnClickDebugBtn", &Test::OnClickDebugBtn);
    Operation("OnClickResume", &PauseMenu::OnClickResume);
    Operation("OnClickRetry", &PauseMenu::OnClickRetry);
    Operation("OnClickSettings", &PauseMenu::OnClickSettings);
    // These three form one exchange: OnClickQuit opens the confirmation, and the other two answer
    // it. Where the scene has no confirmation, OnClickQuit ends the run directly and the others
    // need no button.
    Operation("OnClickQuit", &PauseMenu::OnClickQuit);
    Operation("OnClickQuitConfirmed", &PauseMenu::OnClickQuitConfirmed);
    Operation("OnClickQuitCancel", &PauseMenu::OnClickQuitCancel);
    // A binding to this reaches the panel directly, while OnClickSettings goes through the pause
    // menu's `settingsPanel` reference and ends in the same call.
    Operation("Open", &SettingsPanel::Open);
    Operation("OnClickSound", &SettingsPanel::OnClickSound);
    Operation("OnClickMusic", &SettingsPanel::OnClickMusic);
    Operation("OnClickFullScreen", &SettingsPanel::OnClickFullScreen);
    Operation("OnClickLanguage", &SettingsPanel::OnClickLanguage);
    Operation("OnClickGraphics", &SettingsPanel::OnClickGraphics);
    Operation("OnClickDemo", &SettingsPanel::OnClickDemo);
    Operation("OnClickGhost", &SettingsPanel::OnClickGhost);
    // Also called by PauseMenu::Update when Escape is pressed with the settings open, so the
    // button and the key close the panel the same way.
    Operation("OnClickClose", &SettingsPanel::OnClickClose);
}

// Pausing the game and the keys every desktop player expects.
#include "ui/pause_menu.h"

#include "core/events/event_mgr.h"
#include "engine/app/engine.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings_store.h"
#include "engine/time/frame_clock.h"
#include "logic/level_mgr.h"
#include "ui/audio_manager.h"
#include "ui/game_settings.h"
#include "ui/popup.h"
#include "ui/settings_panel.h"

void PauseMenu::Reflect(FieldVisitor& v) {
    v.Field("pausePanel", pausePanel);
    v.Field("settingsPanel", settingsPanel);
    v.Field("quitConfirm", quitConfirm);
}

void PauseMenu::Start() {
    if (pausePanel) pausePanel->SetActive(false);
    if (settingsPanel) settingsPanel->SetActive(false);
    GameSettings::ApplyStored();
}

void PauseMenu::Update() {
    const InputState& input = Input::State();
    // Both controls start with a key going down: most frames there is none to look up.
    bool keys = input.AnyKeyPressed();
    // Alt is read as held and Return as going down, so Alt may have been pressed many frames
    // earlier; the Return press alone makes `keys` true on this frame.
    bool alt = keys && (input.Key("left alt") || input.Key("right alt"));
    if (keys && (input.KeyPressed("f11") ||
                 (alt && (input.KeyPressed("return") || input.KeyPressed("keypad enter")))))
        GameSettings::SetFullScreen(!GameSettings::FullScreen());

    bool back = keys && (input.KeyPressed("escape") || input.KeyPressed("ac back"));
    if (back) {
        // One press undoes one layer, the topmost first: the confirmation, then the settings, then
        // the pause itself. With the confirmation open, the first Escape cancels it and the second
        // resumes. Testing `_paused` earlier would drop every layer at once.
        SettingsPanel* settings =
            settingsPanel ? settingsPanel->GetComponent<SettingsPanel>() : nullptr;
        if (Confirming())
            OnClickQuitCancel();
        else if (settings && settings->IsOpen())
            settings->OnClickClose();
        else if (_paused)
            Resume();
        else if (CanPause())
            Pause();
    }

    // Handled after the back key, so a focus loss in the same frame as a resuming Escape still
    // ends in a pause.
    for (InputEventKind e : input.AppEvents()) {
        bool away = e == InputEventKind::FocusLost || e == InputEventKind::Background;
        if (away && !_paused && CanPause()) Pause();
        // The system may end an application in the background without warning.
        if (e == InputEventKind::Background) SettingsStore::FlushMain();
    }
}

bool PauseMenu::CanPause() const {
    return Logic::LevelMgr::Ins().InGaming;
}

void PauseMenu::Pause() {
    // A second pause would save the stopped clock's 0 as the scale to put back, and Resume would
    // then leave the game frozen.
    if (_paused) return;
    _paused = true;
    _savedTimeScale = Time::TimeScale();
    Time::SetTimeScale(0);
    if (AudioManager::Ins) AudioManager::Ins->PauseAll();
    if (pausePanel) {
        Transform& t = pausePanel->GetTransform();
        // Moved to the last place among its siblings, index 3 of 4, on each pause, since nodes
        // added in the meantime may have come after it.
        if (Transform* parent = t.Parent()) t.SetSiblingIndex(parent->ChildCount() - 1);
        pausePanel->SetActive(true);
    }
    SettingsStore::FlushMain();
}

void PauseMenu::Resume() {
    // Makes Resume harmless when nothing is paused, which OnClickRetry relies on; otherwise a
    // scale saved by an earlier pause would overwrite the current one.
    if (!_paused) return;
    _paused = false;
    if (settingsPanel) settingsPanel->SetActive(false);
    if (quitConfirm) quitConfirm->SetActive(false);
    if (pausePanel) pausePanel->SetActive(false);
    Time::SetTimeScale(_savedTimeScale);
    if (AudioManager::Ins) AudioManager::Ins->ResumeAll();
}

void PauseMenu::OnClickResume() {
    Resume();
}

// Panels still open (an intro, the win or lose panel) belong to the attempt that
// ends; closing them also lets the clock run again.
void PauseMenu::OnClickRetry() {
    // Comes before the popups close: Popup::Close has the time scale set to 1, and a Resume after
    // that could put back the 0 saved under an intro panel.
    Resume();
    if (Scene* scene = Node().GetScene())
        for (Popup* popup : scene->FindComponents<Popup>())
            if (popup->Node().ActiveInHierarchy() && popup->m_background) popup->Close();
    auto& bus = Core::EventMgr::Ins();
    // Reset goes out before restart, the same order PanelHandler uses when a level ends.
    bus.Notify(Core::ELevelLife::OnLevelReset);
    bus.Notify(Core::ELevelLife::OnLevelRestart);
}

void PauseMenu::OnClickSettings() {
    if (!settingsPanel) return;
    if (auto* settings = settingsPanel->GetComponent<SettingsPanel>())
        settings->Open();
    else
        settingsPanel->SetActive(true);
}

void PauseMenu::OnClickQuit() {
    if (!quitConfirm) return OnClickQuitConfirmed();
    quitConfirm->SetActive(true);
}

void PauseMenu::OnClickQuitCancel() {
    if (quitConfirm) quitConfirm->SetActive(false);
}

void PauseMenu::OnClickQuitConfirmed() {
    // Saved before the quit is requested; the request itself is only a flag, so this method
    // returns normally and the frame runs on.
    SettingsStore::FlushMain();
    if (Engine* engine = Engine::Current()) engine->quitRequested = true;
}

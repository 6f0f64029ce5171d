// Pause and the desktop's keys. Escape, the Android back key, the window losing
// focus or being minimised and the application going to the background pause a
// level being played: the game clock stops, every sound holds and the pause
// panel offers Resume, Retry level, Settings and Quit. F11 and Alt+Enter switch
// full screen at any time.
#pragma once

#include "core/tessel/singleton_mono.h"
#include "engine/scene/scene_node.h"

class PauseMenu final : public SingletonMono<PauseMenu> {
    TARVO_COMPONENT("PauseMenu")
public:
    Ref<SceneNode> pausePanel;     // hidden until the game pauses
    Ref<SceneNode> settingsPanel;  // carries the SettingsPanel
    Ref<SceneNode> quitConfirm;    // "Quit the game?" with Quit and Cancel, over the pause panel

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    // Runs on every frame, paused ones included: it reads the keys and the
    // window's events itself.
    void Update() override;

    bool Paused() const { return _paused; }
    // Only a level being played (its intro panel included) pauses.
    bool CanPause() const;
    void Pause();
    // Puts back the time scale in force before the pause (0 under an intro panel).
    void Resume();

    void OnClickResume();
    // Leaves the pause and starts the level again, as the lose panel's retry does.
    void OnClickRetry();
    void OnClickSettings();
    // Asks first: opens the quit confirmation (ends at once where the scene has none).
    void OnClickQuit();
    // The confirmation's Quit: ends the run once this frame is over, the settings flushed.
    void OnClickQuitConfirmed();
    // The confirmation's Cancel (and Escape while it is open): back to the pause panel.
    void OnClickQuitCancel();
    bool Confirming() const { return quitConfirm && quitConfirm->ActiveSelf(); }

private:
    bool _paused = false;
    float _savedTimeScale = 1;
};

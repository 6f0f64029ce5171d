// The settings panel, opened from the splash screen and the pause panel: switches
// for sound, music, full screen, the language, the graphics quality, the attract demo and
// the ghost of the best run, each stored at once.
#pragma once

#include "core/tessel/singleton_mono.h"
#include "engine/ui/text.h"

class SettingsPanel final : public SingletonMono<SettingsPanel> {
    TARVO_COMPONENT("SettingsPanel")
public:
    // The labels that show each switch's state; set in the scene.
    Ref<Text> soundLabel;
    Ref<Text> musicLabel;
    Ref<Text> fullScreenLabel;
    Ref<Text> languageLabel;
    Ref<Text> graphicsLabel;
    Ref<Text> demoLabel;
    Ref<Text> ghostLabel;  // optional

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    // Full screen also changes with F11 and Alt+Enter while the panel is open.
    void Update() override;

    bool IsOpen() const;
    void Open();
    void OnClickSound();
    void OnClickMusic();
    void OnClickFullScreen();
    void OnClickLanguage();
    // Auto, low, high, auto again.
    void OnClickGraphics();
    void OnClickDemo();
    void OnClickGhost();
    void OnClickClose();

    // Writes each switch's state in the current language.
    void Refresh();
};

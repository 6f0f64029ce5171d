// The settings panel's switches.
#include "ui/settings_panel.h"

#include "engine/render/screen.h"
#include "engine/scene/scene_node.h"
#include "engine/render/render_quality.h"
#include "ui/game_settings.h"
#include "ui/localized_text.h"

void SettingsPanel::Reflect(FieldVisitor& v) {
    v.Field("soundLabel", soundLabel);
    v.Field("musicLabel", musicLabel);
    v.Field("fullScreenLabel", fullScreenLabel);
    v.Field("languageLabel", languageLabel);
    v.Field("graphicsLabel", graphicsLabel);
    v.Field("demoLabel", demoLabel);
    v.Field("ghostLabel", ghostLabel);
}

void SettingsPanel::OnEnable() {
    Refresh();
}

void SettingsPanel::Update() {
    Refresh();
}

bool SettingsPanel::IsOpen() const {
    return Node().ActiveInHierarchy();
}

// Drawn over everything opened before it.
void SettingsPanel::Open() {
    Transform& t = GetTransform();
    if (Transform* parent = t.Parent()) t.SetSiblingIndex(parent->ChildCount() - 1);
    Node().SetActive(true);
}

void SettingsPanel::OnClickSound() {
    GameSettings::SetSoundOn(!GameSettings::SoundOn());
    Refresh();
}

void SettingsPanel::OnClickMusic() {
    GameSettings::SetMusicOn(!GameSettings::MusicOn());
    Refresh();
}

void SettingsPanel::OnClickFullScreen() {
    GameSettings::SetFullScreen(!GameSettings::FullScreen());
    Refresh();
}

void SettingsPanel::OnClickLanguage() {
    using GameSettings::Language;
    GameSettings::SetLanguage(GameSettings::CurrentLanguage() == Language::English
                                  ? Language::Chinese
                                  : Language::English);
    Refresh();
}

void SettingsPanel::OnClickGraphics() {
    GameSettings::SetGraphics(RenderQuality::Next(GameSettings::Graphics()));
    Refresh();
}

void SettingsPanel::OnClickDemo() {
    GameSettings::SetDemoOn(!GameSettings::DemoOn());
    Refresh();
}

void SettingsPanel::OnClickGhost() {
    GameSettings::SetGhostOn(!GameSettings::GhostOn());
    Refresh();
}

void SettingsPanel::OnClickClose() {
    Node().SetActive(false);
}

void SettingsPanel::Refresh() {
    auto state = [](const Ref<Text>& label, bool on) {
        if (!label) return;
        std::string text = LocalizedText::Pick(on ? "On" : "Off", on ? "开" : "关");
        if (label->text != text) label->text = text;
    };
    state(soundLabel, GameSettings::SoundOn());
    state(musicLabel, GameSettings::MusicOn());
    state(fullScreenLabel, GameSettings::FullScreen());
    state(demoLabel, GameSettings::DemoOn());
    state(ghostLabel, GameSettings::GhostOn());
    if (languageLabel) {
        std::string text =
            GameSettings::CurrentLanguage() == GameSettings::Language::Chinese ? "中文" : "English";
        if (languageLabel->text != text) languageLabel->text = text;
    }
    if (graphicsLabel) {
        using RenderQuality::Level;
        Level level = GameSettings::Graphics();
        std::string text = level == Level::Low    ? LocalizedText::Pick("Low", "低")
                           : level == Level::High ? LocalizedText::Pick("High", "高")
                                                  : LocalizedText::Pick("Auto", "自动");
        if (graphicsLabel->text != text) graphicsLabel->text = text;
    }
}

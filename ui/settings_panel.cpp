// The settings panel's switches.
#include "ui/settings_panel.h"

#include "core/language.h"
#include "engine/i18n/translations.h"
#include "engine/render/screen.h"
#include "engine/scene/scene_node.h"
#include "engine/render/render_quality.h"
#include "ui/game_settings.h"

// Shows the game's switches as text and flips them on click. The panel keeps no copy of any
// setting: each click handler reads the current value from GameSettings or GameLanguage, writes
// back the opposite or the next one, and calls Refresh. Refresh then reads everything again and
// rewrites the labels that differ. It also runs on enabling and on every update, so a change made
// elsewhere shows up without a click.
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
    // The last sibling index is the count less one: among 5 children the panel moves to index 4.
    // Without a parent there is no order to change.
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

// Refresh rewrites every label here, since the On, Off and quality words change with the language
// too.
void SettingsPanel::OnClickLanguage() {
    GameLanguage::Next();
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
        // An unset label is skipped, so the remaining switches are still written.
        if (!label) return;
        std::string text = Tr(on ? "On" : "Off");
        // Refresh runs every frame, so the text is assigned only when it differs.
        if (label->text != text) label->text = text;
    };
    state(soundLabel, GameSettings::SoundOn());
    state(musicLabel, GameSettings::MusicOn());
    state(fullScreenLabel, GameSettings::FullScreen());
    state(demoLabel, GameSettings::DemoOn());
    state(ghostLabel, GameSettings::GhostOn());
    // The language's enum value is the index into Languages(), so both must keep the same order.
    if (languageLabel) {
        // Each language is named in its own words.
        const std::string& text = Translations::Languages()[size_t(GameLanguage::Current())].name;
        if (languageLabel->text != text) languageLabel->text = text;
    }
    if (graphicsLabel) {
        using RenderQuality::Level;
        Level level = GameSettings::Graphics();
        // Any level other than Low and High reads as Auto.
        std::string text = Tr(level == Level::Low    ? "Low"
                              : level == Level::High ? "High"
                                                     : "Auto");
        if (graphicsLabel->text != text) graphicsLabel->text = text;
    }
}

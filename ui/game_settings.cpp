// Stored switches and how each reaches the running game.
#include "ui/game_settings.h"

#include "engine/render/screen.h"
#include "engine/settings/settings_store.h"
#include "ui/audio_manager.h"

namespace GameSettings {
namespace {
// Each getter reads the settings store afresh, so no copy here can go stale. The setters of the
// on/off switches go through Store, which writes the value and flushes in the background; sound,
// music and full screen are then also handed to what is running. The graphics level goes through
// RenderQuality instead, followed by a direct flush.
void Store(const char* key, int value) {
    SettingsStore::Main().SetInt(key, value);
    SettingsStore::FlushMainInBackground();
}
}  // namespace

bool SoundOn() {
    return SettingsStore::Main().GetInt(AudioManager::SoundOnKey, 1) > 0;
}

void SetSoundOn(bool on) {
    Store(AudioManager::SoundOnKey, on ? 1 : 0);
    // Before an audio manager exists only the stored value changes.
    if (AudioManager::Ins) AudioManager::Ins->SetSoundOn(on);
}

bool MusicOn() {
    return SettingsStore::Main().GetInt(AudioManager::MusicOnKey, 1) > 0;
}

void SetMusicOn(bool on) {
    Store(AudioManager::MusicOnKey, on ? 1 : 0);
    if (AudioManager::Ins) AudioManager::Ins->SetMusicOn(on);
}

bool GhostOn() {
    return SettingsStore::Main().GetInt(GhostOnKey, 1) > 0;
}

// Read when a level starts: a change shows from the next level on.
void SetGhostOn(bool on) {
    Store(GhostOnKey, on ? 1 : 0);
}

bool FullScreen() {
    // Off unless stored otherwise, while the other switches here default to on.
    return SettingsStore::Main().GetInt(FullScreenKey, 0) > 0;
}

void SetFullScreen(bool on) {
    Store(FullScreenKey, on ? 1 : 0);
    Screen::SetFullScreen(on);
}

bool DemoOn() {
    return SettingsStore::Main().GetInt(DemoKey, 1) > 0;
}

void SetDemoOn(bool on) {
    Store(DemoKey, on ? 1 : 0);
}

RenderQuality::Level Graphics() {
    return RenderQuality::Wanted();
}

void SetGraphics(RenderQuality::Level level) {
    RenderQuality::SetWanted(level);
    SettingsStore::FlushMain();
}

void ApplyStored() {
    // The screen is touched only when its mode differs from the stored one.
    if (FullScreen() != Screen::FullScreen()) Screen::SetFullScreen(FullScreen());
}

}  // namespace GameSettings

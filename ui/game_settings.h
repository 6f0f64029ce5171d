// The player's switches: sound, music, full screen, the language of the texts, the
// graphics quality (the setting "graphics": 0 auto, 1 low, 2 high; see RenderQuality) and
// the attract demo and the ghost of the best run.
// Each change is stored and flushed at once, so it holds in the next run, and
// applied to what is running.
#pragma once

#include "core/language.h"
#include "engine/render/render_quality.h"

namespace GameSettings {

// Our own keys beside the sound switches' "is_sound_on" and "is_music_on".
constexpr const char* FullScreenKey = "is_fullscreen";
constexpr const char* LanguageKey = GameLanguage::Key;  // 0 English, 1 Chinese
constexpr const char* DemoKey = "attract_demo";  // 1: the untouched splash plays a demo
constexpr const char* GhostOnKey = "is_ghost_on";  // the ghost of the best run is shown

bool SoundOn();
void SetSoundOn(bool on);
bool MusicOn();
void SetMusicOn(bool on);
bool FullScreen();
void SetFullScreen(bool on);
// Whether the splash left untouched gives way to the attract demo (on unless switched off).
bool DemoOn();
void SetDemoOn(bool on);
bool GhostOn();
void SetGhostOn(bool on);
RenderQuality::Level Graphics();
// The renderer follows from its next frame.
void SetGraphics(RenderQuality::Level level);

// The stored full-screen wish, handed to the window at start.
void ApplyStored();

}  // namespace GameSettings

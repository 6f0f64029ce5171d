// The player's switches: sound, music, full screen and the language of the texts.
// Each change is stored and flushed at once, so it holds in the next run, and
// applied to what is running.
#pragma once

#include "core/language.h"

namespace GameSettings {

// Our own keys beside the sound switches' "is_sound_on" and "is_music_on".
constexpr const char* FullScreenKey = "is_fullscreen";
constexpr const char* LanguageKey = GameLanguage::Key;  // 0 English, 1 Chinese

bool SoundOn();
void SetSoundOn(bool on);
bool MusicOn();
void SetMusicOn(bool on);
bool FullScreen();
void SetFullScreen(bool on);

// The stored full-screen wish, handed to the window at start.
void ApplyStored();

}  // namespace GameSettings

// The picture's quality level: the player's wish, kept as the setting "graphics" (auto, low,
// high), and the level the renderer chose for it. Auto means low on a software renderer and
// high elsewhere. Low draws the world at three quarters of the picture's size (the UI at full
// size), a smaller shadow map, a cheaper fog (from the view depth), no post pass, and the
// map's picture at most ten times a second.
#pragma once

#include <string_view>

namespace RenderQuality {

enum class Level { Auto = 0, Low = 1, High = 2 };

constexpr const char* SettingKey = "graphics";

// The stored wish (the main settings store's "graphics"); anything but 1 or 2 reads as auto,
// and so does a run without a store.
Level Wanted();
// Stores the wish (not flushed); the renderer follows it from its next frame.
void SetWanted(Level level);
// The next wish in the settings panel's cycle: auto, low, high, auto.
Level Next(Level level);

// What auto means for a renderer named `rendererName` (the GL renderer string): low for
// Mesa's software rasterisers (llvmpipe, softpipe, swrast), high for anything else.
Level ForRenderer(std::string_view rendererName);
// `wanted` made concrete for that renderer: never Auto.
Level Resolve(Level wanted, std::string_view rendererName);

// The level the renderer drew its last frame at; Auto while no renderer has drawn.
Level Chosen();
void SetChosen(Level level);

// "auto", "low", "high".
const char* Name(Level level);

}  // namespace RenderQuality

// SDL clipboard text.
#include "engine/platform/sdl_clipboard.h"

#include <SDL.h>

// Passes text to and from SDL's clipboard; GetText copies SDL's buffer before freeing it, and null
// becomes empty.
void SdlClipboard::SetText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

std::string SdlClipboard::GetText() {
    char* text = SDL_GetClipboardText();
    if (!text) return {};
    std::string out = text;
    SDL_free(text);
    return out;
}

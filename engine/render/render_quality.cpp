// The quality setting and what auto resolves to.
#include "engine/render/render_quality.h"

#include "engine/settings/settings_store.h"

namespace RenderQuality {
namespace {
// Kept apart from the stored wish: SetWanted does not touch it, only SetChosen does.
Level chosen = Level::Auto;
}

Level Wanted() {
    if (!SettingsStore::HasMain()) return Level::Auto;
    int v = SettingsStore::Main().GetInt(SettingKey, 0);
    return v == 1 ? Level::Low : v == 2 ? Level::High : Level::Auto;
}

void SetWanted(Level level) {
    // The enum's numbers are what gets stored, and Wanted reads 1 and 2 back, so renumbering Level
    // would change the meaning of saved settings. Without a store the wish is dropped.
    if (SettingsStore::HasMain()) SettingsStore::Main().SetInt(SettingKey, static_cast<int>(level));
}

Level Next(Level level) {
    switch (level) {
        case Level::Auto: return Level::Low;
        case Level::Low: return Level::High;
        case Level::High: return Level::Auto;
    }
    return Level::Auto;
}

Level ForRenderer(std::string_view name) {
    // The name may stand anywhere in the string, but its case must match. An empty renderer name
    // gives High.
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(soft) != std::string_view::npos) return Level::Low;
    return Level::High;
}

Level Resolve(Level wanted, std::string_view rendererName) {
    return wanted == Level::Auto ? ForRenderer(rendererName) : wanted;
}

Level Chosen() {
    return chosen;
}

void SetChosen(Level level) {
    chosen = level;
}

const char* Name(Level level) {
    switch (level) {
        case Level::Low: return "low";
        case Level::High: return "high";
        // Auto shares the last return with values outside the enum.
        case Level::Auto: break;
    }
    return "auto";
}

}  // namespace RenderQuality

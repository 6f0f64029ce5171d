// Choosing the language from the settings or the locale, and switching it.
#include "core/language.h"

#include "engine/i18n/translations.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/localized_text.h"

namespace GameLanguage {

void ApplyStored() {
    SettingsStore& store = SettingsStore::Main();
    int index = store.HasKey(Key) ? store.GetInt(Key, 0) : Translations::FromEnvironment();
    Translations::Use(index);
    LocalizedText::RefreshAll();
}

int Current() {
    return Translations::Current();
}

void Set(int index) {
    Translations::Use(index);
    // Saves the index in use after the switch rather than the argument, so the stored choice
    // matches what is shown.
    SettingsStore::Main().SetInt(Key, Translations::Current());
    SettingsStore::FlushMain();
    LocalizedText::RefreshAll();
}

void Next() {
    int count = int(Translations::Languages().size());
    // Wraps to the start: with 2 languages, index 1 gives (1 + 1) % 2 = 0. The list must not be
    // empty, as its size is the divisor.
    Set((Current() + 1) % count);
}

}  // namespace GameLanguage

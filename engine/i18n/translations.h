// The texts the player reads, in the language chosen: the languages are listed in the data
// folder's locale/LINGUAS (one code a line, in the order of the stored setting), each with its
// compiled catalogue locale/<code>.mo. English texts are the keys; a text a catalogue lacks
// stays English. Log lines, node names and settings keys are never translated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Translations {

struct Language {
    std::string code;  // "zh_CN"
    std::string name;  // its own name, from its catalogue ("中文"); the code when it has none
};

// The languages of the data folder (read once); English alone when the list is missing.
const std::vector<Language>& Languages();

// The language in use (an index into Languages()); 0 until one is chosen.
int Current();
// Switches to the language at `index` (out of range: the first) and loads its catalogue; a
// catalogue that cannot be read is logged and leaves the texts English.
void Use(int index);

// The language a first start takes from the system: the first of LANGUAGE (a colon-separated
// list), LC_ALL, LC_MESSAGES and LANG that is set decides. "zh_CN.UTF-8" and "zh" both pick
// "zh_CN"; "C", "POSIX" or a language not in the list pick the first.
int FromEnvironment();
// The same over given values (tests): LANGUAGE, LC_ALL, LC_MESSAGES, LANG, each may be null.
int FromValues(const char* language, const char* lcAll, const char* lcMessages, const char* lang);

// The text in the current language.
std::string Text(std::string_view english);
// The same in a context ("language" names a language in its own words).
std::string Text(std::string_view context, std::string_view english);

// Counts the switches of language, so labels know when to write their text again.
uint64_t Revision();

// `text` with "{0}", "{1}", ... replaced by the values (a translation may move them).
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values);

// Reads the language list from another folder (tests, and an Android build's assets).
void Reload(const std::filesystem::path& localeDir);

}  // namespace Translations

// The player's text for `english` in the current language.
inline std::string Tr(std::string_view english) {
    return Translations::Text(english);
}

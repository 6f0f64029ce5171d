// The language list, the loaded catalogue and the choice from the system's locale.
#include "engine/i18n/translations.h"

#include <cstdlib>
#include <optional>
#include <sstream>

#include "engine/i18n/catalogue.h"
#include "engine/io/asset_reader.h"
#include "engine/io/data_path.h"
#include "engine/log/log.h"

namespace Translations {
namespace {

namespace fs = std::filesystem;

// Keeps the language list, the chosen index, the loaded catalogue and a change counter in one
// State for the whole process, reached through S(). The list is read on the first call of
// Languages(); FromValues turns locale names into an index into it, Use loads the catalogue for an
// index, and Text looks texts up there, falling back to the English it was given. Reload forgets
// everything but the counter, so texts stay English after it until Use is called again.
struct State {
    std::optional<fs::path> localeDir;
    std::vector<Language> languages;
    bool listed = false;
    int current = 0;
    std::optional<Catalogue> catalogue;
    uint64_t revision = 0;
};

State& S() {
    static State state;
    return state;
}

fs::path LocaleDir() {
    State& s = S();
    // Resolved on first use, so a folder given to Reload earlier is taken and the data path is not
    // asked.
    if (!s.localeDir) s.localeDir = DataPath::Of("locale");
    return *s.localeDir;
}

std::optional<Catalogue> LoadCatalogue(const std::string& code) {
    fs::path file = LocaleDir() / (code + ".mo");
    std::string bytes, why;
    if (!Assets::Read(file, Assets::CatalogueCap, bytes, &why)) {
        Log::Error("translations: " + file.string() + ": cannot read the file: " + why);
        return std::nullopt;
    }
    auto catalogue = Catalogue::FromBytes(bytes, &why);
    if (!catalogue) Log::Error("translations: " + file.string() + ": " + why);
    return catalogue;
}

void ReadList() {
    State& s = S();
    if (s.listed) return;
    // Set before the read, so a missing list is logged once and not tried again at each call; a
    // fresh State from Reload clears it.
    s.listed = true;
    s.languages.clear();
    fs::path file = LocaleDir() / "LINGUAS";
    std::string text, why;
    if (Assets::Read(file, 64 << 10, text, &why)) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // For "  zh_CN # note", start is 2 and end is 7, which leaves "zh_CN". The carriage
            // return of a Windows line ending counts as blank here and is cut too.
            size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string::npos || line[start] == '#') continue;
            size_t end = line.find_first_of(" \t\r#", start);
            std::string code = line.substr(start, end == std::string::npos ? end : end - start);
            s.languages.push_back({code, code});
        }
    } else {
        Log::Error("translations: " + file.string() + ": cannot read the file: " + why);
    }
    // Also reached when the list holds nothing but comments. The list must never stay empty,
    // because Use falls back to index 0 and reads that entry.
    if (s.languages.empty()) s.languages.push_back({"en", "English"});
    // Each language's own name comes from its catalogue.
    for (Language& language : s.languages)
        if (auto catalogue = LoadCatalogue(language.code))
            if (const std::string* name = catalogue->Find("language", "English"))
                language.name = *name;
}

// "zh_CN.UTF-8@modifier" -> "zh_CN".
std::string Bare(std::string value) {
    if (size_t cut = value.find_first_of(".@"); cut != std::string::npos) value.resize(cut);
    return value;
}

int Match(const std::string& wanted) {
    const auto& languages = Languages();
    std::string bare = Bare(wanted);
    if (bare.empty() || bare == "C" || bare == "POSIX") return -1;
    // Exact codes are tried over the whole list first: with pt_BR before pt_PT, "pt_PT" must pick
    // the second, though both share the base "pt".
    for (size_t i = 0; i < languages.size(); ++i)
        if (languages[i].code == bare) return int(i);
    // Without an underscore find gives npos and substr keeps the whole code, so "de_AT" matches a
    // listed "de" as well as "de_DE".
    std::string base = bare.substr(0, bare.find('_'));
    for (size_t i = 0; i < languages.size(); ++i)
        if (languages[i].code.substr(0, languages[i].code.find('_')) == base) return int(i);
    return -1;
}

}  // namespace

const std::vector<Language>& Languages() {
    ReadList();
    return S().languages;
}

int Current() {
    return S().current;
}

void Use(int index) {
    const auto& languages = Languages();
    State& s = S();
    if (index < 0 || index >= int(languages.size())) index = 0;
    // Skips the work only when a catalogue is loaded, so choosing the same language again after a
    // failed load tries the file once more.
    if (s.catalogue && s.current == index) return;
    s.current = index;
    s.catalogue = LoadCatalogue(languages[size_t(index)].code);
    // Counted after a failed load too, since the texts then change back to English.
    ++s.revision;
}

int FromValues(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
    // The first variable that is set decides; LANGUAGE may list several to try in turn.
    if (language && *language) {
        std::istringstream list(language);
        std::string item;
        while (std::getline(list, item, ':'))
            if (int found = Match(item); found >= 0) return found;
    }
    // An empty variable counts as unset. The first one with a value is final: LC_ALL "C" gives 0
    // even when LANG names a listed language, as max turns the -1 of Match into the first index.
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value) return std::max(Match(value), 0);
    return 0;
}

int FromEnvironment() {
    return FromValues(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                      std::getenv("LANG"));
}

std::string Text(std::string_view english) {
    State& s = S();
    // The result is a copy, because the string Find points to dies with the catalogue at the next
    // Use or Reload.
    if (s.catalogue)
        if (const std::string* found = s.catalogue->Find(english)) return *found;
    return std::string(english);
}

std::string Text(std::string_view context, std::string_view english) {
    State& s = S();
    if (s.catalogue)
        if (const std::string* found = s.catalogue->Find(context, english)) return *found;
    return std::string(english);
}

std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Takes a single digit only. With the values "3" and "5", "{0} of {1}" becomes "3 of 5",
        // while "{2}" has no value and is copied as it stands. Inserted values are not searched
        // for placeholders.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '0' &&
            size_t(text[i + 1] - '0') < values.size()) {
            out.append(values.begin()[text[i + 1] - '0']);
            // With the loop's own step this passes the three characters of the placeholder.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

uint64_t Revision() {
    return S().revision;
}

void Reload(const fs::path& localeDir) {
    State& s = S();
    // The counter survives the reset and moves on, say from 4 to 5; starting again at 0 could
    // bring back a number a label has already seen, and it would keep its old text.
    uint64_t revision = s.revision;
    s = State{};
    s.localeDir = localeDir;
    s.revision = revision + 1;
}

}  // namespace Translations

// Compiled catalogues are read in either byte order, with contexts; damaged ones are refused
// with the reason; the system's locale picks the first language.
#include "engine/i18n/catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/i18n/translations.h"

namespace {

// A .mo image of the (original, translation) pairs, as msgfmt lays one out.
std::string MoFile(const std::vector<std::pair<std::string, std::string>>& pairs, bool bigEndian) {
    std::string out;
    // Appends 32 bits in the chosen byte order: 28 becomes 1c 00 00 00 in little-endian and 00 00
    // 00 1c in big-endian.
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out.push_back(char((v >> shift) & 0xff));
        }
    };
    uint32_t n = uint32_t(pairs.size());
    // The header is seven words, 28 bytes, and each table holds a length and an offset, 8 bytes,
    // per string. With one pair the tables start at 28 and 36 and the strings at 44. The seven
    // words written below must match this layout.
    uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    word(0x950412de);
    word(0);
    word(n);
    word(originals);
    word(translations);
    word(0);
    word(0);
    std::string data;
    std::vector<uint32_t> at;
    // All originals go first, then all translations. Offsets count from the start of the file, so
    // they include the header and tables that are put in front of the data at the end.
    for (int side = 0; side < 2; ++side)
        for (auto& p : pairs) {
            const std::string& s = side == 0 ? p.first : p.second;
            at.push_back(strings + uint32_t(data.size()));
            data += s;
            data.push_back('\0');
        }
    for (int side = 0; side < 2; ++side)
        for (uint32_t i = 0; i < n; ++i) {
            const std::string& s = side == 0 ? pairs[i].first : pairs[i].second;
            // The length leaves out the closing zero byte, though the offsets allow for it.
            word(uint32_t(s.size()));
            // Translations follow the n originals in the list: with four pairs, the translation of
            // pair 1 is at index 5.
            word(at[side * n + i]);
        }
    return out + data;
}

TEST(Catalogue, ReadsEitherByteOrderWithContexts) {
    for (bool big : {false, true}) {
        std::string error;
        // The byte 4 joins a context to its original. That literal is split in two because the E
        // of "English" would otherwise be read as another hex digit of the escape.
        auto c = Catalogue::FromBytes(MoFile({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                              {"Settings", "设置"},
                                              {"language\x04"
                                               "English",
                                               "中文"},
                                              {"Untranslated", ""}},
                                             big),
                                      &error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->Size(), 2u);  // the header and the empty translation are no texts
        ASSERT_TRUE(c->Find("Settings"));
        EXPECT_EQ(*c->Find("Settings"), "设置");
        ASSERT_TRUE(c->Find("language", "English"));
        EXPECT_EQ(*c->Find("language", "English"), "中文");
        // A text stored with a context is not found without it.
        EXPECT_FALSE(c->Find("English"));
        EXPECT_FALSE(c->Find("Untranslated"));
    }
}

TEST(Catalogue, DamagedFilesAreRefusedWithTheReason) {
    std::string good = MoFile({{"Settings", "设置"}}, false);
    std::string badMagic = good;
    // One changed byte makes the number wrong in both byte orders.
    badMagic[0] = 'x';
    // The full image is 60 bytes. The translation starts at 53 and is 6 bytes long, so a file cut
    // to 56 ends inside it, while the tables and the original stay whole.
    std::string cut = good.substr(0, good.size() - 4);
    std::string pastEnd = good;
    // Byte 8 is the low byte of the little-endian string count. Two hundred entries need 1600
    // bytes per table, far more than the file has.
    pastEnd[8] = char(200);  // 200 strings
    struct Case {
        std::string bytes;
        std::string why;
    } cases[] = {
        {"", "too short for a catalogue"},
        {badMagic, "not a compiled catalogue (no .mo magic number)"},
        {cut, "string 0 runs past the end of the file"},
        {pastEnd, "the string tables run past the end of the file"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Catalogue::FromBytes(c.bytes, &error));
        EXPECT_EQ(error, c.why);
    }
}

// The build's own list: en, zh_CN.
TEST(Translations, TheFirstLanguageComesFromTheLocale) {
    // The expected values below are indexes into this list, 0 for en and 1 for zh_CN, so the test
    // stops if its size differs.
    ASSERT_EQ(Translations::Languages().size(), 2u);
    // A null pointer stands for a variable that is not set; with none set, the first language is
    // chosen.
    struct Case {
        const char *language, *lcAll, *lcMessages, *lang;
        int expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 0},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", 1},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", 1},  // the nearest of the list
        {nullptr, nullptr, nullptr, "C.UTF-8", 0},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", 0},
        {nullptr, "en_GB.UTF-8", nullptr, "zh_CN.UTF-8", 0},  // LC_ALL before LANG
        {nullptr, nullptr, "zh_CN", "en_US.UTF-8", 1},        // LC_MESSAGES before LANG
        {"fr:zh_CN:en", "en_US.UTF-8", nullptr, nullptr, 1},  // LANGUAGE's list, in turn
        {"fr", "zh_CN.UTF-8", nullptr, nullptr, 1},  // a list with nothing known falls through
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translations::FromValues(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    // Placeholders are filled by number, in whatever order they appear, and one without an
    // argument stays as written.
    EXPECT_EQ(Translations::Fill("{1} of {0}, {2}", {"a", "b"}), "b of a, {2}");
}

}  // namespace

/*
 * Checks small text helpers against tables of input and expected result: MD5 digests, mobile
 * number matching, a fixed list of names, and adding a file scheme to a path. The tables lean on
 * near misses, since the matching has to be exact.
 */
#include "core/util/util_text.h"

#include <gtest/gtest.h>

TEST(UtilText, Md5GivesKnownDigests) {
    const std::pair<const char*, const char*> rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},  // the UTF-8 bytes
    };
    for (auto& [in, digest] : rows) EXPECT_EQ(Util::md5(in), digest) << in;
    // Bytes after a zero byte count too.
    EXPECT_NE(Util::md5(std::string("a\0b", 3)), Util::md5("a"));
}

TEST(UtilText, IsHandsetMatchesWholeMobileNumbersOnly) {
    // A match is exactly eleven ASCII digits, the first 1 and the second 3 to 9, with nothing
    // before or after, not even a line end.
    const std::pair<const char*, bool> rows[] = {
        {"13812345678", true},
        {"14000000000", true},
        {"15912345678", true},
        {"19999999999", true},
        {"23812345678", false},  // first digit not 1
        {"10812345678", false},  // second digit 0, 1 or 2
        {"11812345678", false},
        {"12812345678", false},
        {"1381234567", false},    // ten digits
        {"138123456789", false},  // twelve digits
        {"138 1234567", false},
        {" 13812345678", false},
        {"+13812345678", false},
        {"-1381234567", false},
        {"13812345678\n", false},
        {"1381234567a", false},
        {"1381234567\xd9\xa3", false},  // a non-ASCII digit
        {"", false},
    };
    for (auto& [text, ok] : rows) EXPECT_EQ(Util::IsHandset(text), ok) << text;
}

TEST(UtilText, IsWoManIsFalseOnlyForTheThreeListedNames) {
    for (const char* listed : {"juese_05", "juese_07", "juese_12"})
        EXPECT_FALSE(Util::IsWoMan(listed));
    // Different case, a trailing space or a missing zero makes a name unlisted, so the comparison
    // is exact.
    for (const char* other : {"juese_01", "JUESE_05", "juese_05 ", "juese_5", ""})
        EXPECT_TRUE(Util::IsWoMan(other)) << other;
}

TEST(UtilText, ToAdaptPlatformAddsTheFileSchemeOnce) {
    EXPECT_EQ(Util::ToAdaptPlatform("/data/a.txt"), "file:///data/a.txt");
    EXPECT_EQ(Util::ToAdaptPlatform("a.txt"), "file://a.txt");
    EXPECT_EQ(Util::ToAdaptPlatform("file:///data/a.txt"), "file:///data/a.txt");
    // The scheme stands inside the text and not at its start, and the path is still left as it is.
    EXPECT_EQ(Util::ToAdaptPlatform("jar:file:///x.apk!/a"), "jar:file:///x.apk!/a");
    EXPECT_EQ(Util::ToAdaptPlatform(""), "file://");
}

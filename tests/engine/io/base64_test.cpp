// Both spellings of Base64: standard text with padding, and the strict URL-safe one of
// share codes, each a round trip and its refusals.
#include "engine/io/base64.h"

#include <gtest/gtest.h>

TEST(Base64, StandardTextDecodesWithItsPadding) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},      {"TWFu", "Man"},      {"TWE=", "Ma"},
        {"TQ==", "M"}, {"+/8=", "\xfb\xff"}, {"AAECAw==", std::string("\0\1\2\3", 4)},
    };
    for (const Case& c : cases) {
        std::optional<std::vector<uint8_t>> decoded = Base64::Decode(c.text, Base64::Alphabet::Standard);
        ASSERT_TRUE(decoded) << c.text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes) << c.text;
    }
}

TEST(Base64, MalformedStandardTextIsRefusedWithAReason) {
    for (const char* text :
         {"TWF", "TWFuT", "TW=u", "=AAA", "TQ=A", "A===", "TW Fu", "TWF\n", "TW-_", "TWFu===="}) {
        std::string error;
        EXPECT_FALSE(Base64::Decode(text, Base64::Alphabet::Standard, &error)) << text;
        EXPECT_NE(error.find("Base64"), std::string::npos) << text;
    }
}

TEST(Base64, EveryLengthRoundTripsInBothAlphabets) {
    std::vector<uint8_t> bytes;
    for (int n = 0; n < 40; ++n) {
        for (auto a : {Base64::Alphabet::Standard, Base64::Alphabet::UrlSafe}) {
            std::string text = Base64::Encode(bytes, a);
            EXPECT_EQ(Base64::Decode(text, a), bytes) << text;
        }
        bytes.push_back(uint8_t(n * 37 + 251));
    }
    EXPECT_EQ(Base64::Encode({0xfb, 0xff}, Base64::Alphabet::Standard), "+/8=");
    EXPECT_EQ(Base64::Encode({0xfb, 0xff}, Base64::Alphabet::UrlSafe), "-_8");
}

// The URL-safe form has one text per byte string: no padding, no other digits, and no bits
// set past the last whole byte.
TEST(Base64, UrlSafeTextIsStrict) {
    for (const char* text : {"A", "TWFuT", "+/8", "TQ==", "TR", "-_9", "TW Fu"}) {
        std::string error;
        EXPECT_FALSE(Base64::Decode(text, Base64::Alphabet::UrlSafe, &error)) << text;
        EXPECT_NE(error.find("Base64"), std::string::npos) << text;
    }
    EXPECT_EQ(Base64::Decode("TQ", Base64::Alphabet::UrlSafe), (std::vector<uint8_t>{'M'}));
}

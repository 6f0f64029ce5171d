// Text on the UI: UTF-8 decoding and the glyph layout (wrapping, alignment) from the atlas.
#include "engine/platform/font_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/frame_stats.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

TEST(DecodeUtf8, ReadsEveryLengthAndReplacesBrokenBytes) {
    struct Case {
        std::string bytes;
        std::vector<uint32_t> codepoints;
    };
    const Case cases[] = {
        {"Go!", {'G', 'o', '!'}},
        {"\xC3\xA9", {0xE9}},             // two bytes
        {"\xE7\xAC\xAC", {0x7B2C}},       // three bytes (a Chinese character)
        {"\xF0\x9F\x9A\xB2", {0x1F6B2}},  // four bytes
        {"a\xFF"
         "b",
         {'a', 0xFFFD, 'b'}},            // not a lead byte
        {"\xE7\xAC", {0xFFFD, 0xFFFD}},  // cut short at the end
        {"\xC3"
         "A",
         {0xFFFD, 'A'}},  // a lead byte without its follower
    };
    std::vector<uint32_t> decoded;
    for (const Case& c : cases) {
        DecodeUtf8(c.bytes, decoded);
        EXPECT_EQ(decoded, c.codepoints) << c.bytes;
    }
}

class TextLayout : public testing::Test {
protected:
    void SetUp() override {
        for (const std::string& f : FontAtlas::SystemFonts()) atlas.AddFont(f);
        if (!atlas.HasFonts()) GTEST_SKIP() << "no system font installed";
        text = scene.CreateNode("Label")->AddComponent<Text>();
        text->GetRectTransform().sizeDelta = {200, 100};
        text->fontSize = 20;
    }
    // The glyph quads' bounds: min x, min y, max x, max y.
    std::array<float, 4> Bounds() {
        std::array<float, 4> b{1e9f, 1e9f, -1e9f, -1e9f};
        for (const UIVertex& v : mesh.vertices) {
            b[0] = std::min(b[0], v.position.x);
            b[1] = std::min(b[1], v.position.y);
            b[2] = std::max(b[2], v.position.x);
            b[3] = std::max(b[3], v.position.y);
        }
        return b;
    }
    Scene scene;
    FontAtlas atlas;
    Text* text = nullptr;
    UIMesh mesh;
};

TEST_F(TextLayout, WrapsAtWordGapsInsideTheRectangle) {
    text->text = "one two three four five six seven eight";
    atlas.LayoutText(*text, mesh);
    auto b = Bounds();
    EXPECT_GE(b[0], -100.0f);
    EXPECT_LE(b[2], 100.0f);
    // More than one line: the glyphs span more than one line height.
    EXPECT_GT(b[3] - b[1], atlas.LineHeight() * 20.0f / FontAtlas::BakePixels);
    // Spaces draw nothing: one quad per visible letter.
    EXPECT_EQ(mesh.TriangleCount(), 2u * 32u);
}

TEST_F(TextLayout, AlignmentPlacesTheLineInTheRectangle) {
    text->text = "Go";
    struct Case {
        TextAnchor anchor;
        float expectX;  // -1 left edge, 0 centre, 1 right edge
        float expectY;  // -1 bottom, 0 middle, 1 top
    };
    for (Case c : {Case{TextAnchor::UpperLeft, -1, 1}, Case{TextAnchor::MiddleCenter, 0, 0},
                   Case{TextAnchor::LowerRight, 1, -1}}) {
        text->alignment = c.anchor;
        atlas.LayoutText(*text, mesh);
        auto b = Bounds();
        float cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
        SCOPED_TRACE(int(c.anchor));
        if (c.expectX < 0) {
            EXPECT_LT(b[0], -95.0f);
        }
        if (c.expectX == 0) {
            EXPECT_NEAR(cx, 0.0f, 3.0f);
        }
        if (c.expectX > 0) {
            EXPECT_GT(b[2], 95.0f);
        }
        if (c.expectY > 0) {
            EXPECT_GT(b[3], 40.0f);
        }
        if (c.expectY == 0) {
            EXPECT_NEAR(cy, 0.0f, 8.0f);
        }
        if (c.expectY < 0) {
            EXPECT_LT(b[1], -40.0f);
        }
    }
}

// A countdown's label gets a new text every frame; once the atlas holds its glyphs and the
// layout's buffers have grown, laying it out again takes nothing from the heap.
TEST_F(TextLayout, ALabelChangingEveryFrameLaysOutWithoutTheHeap) {
    if (HeapAllocationCount() < 0) GTEST_SKIP() << "this build does not count allocations";
    text->text = "88 s\nwaiting buyer";
    atlas.LayoutText(*text, mesh);
    for (int s = 0; s < 10; ++s) {  // every digit baked once
        text->text = std::to_string(s) + std::to_string(s) + " s\nwaiting buyer";
        atlas.LayoutText(*text, mesh);
    }
    std::string words;
    words.reserve(64);
    int64_t before = HeapAllocationCount();
    for (int s = 60; s >= 10; --s) {
        words.assign(1, char('0' + s / 10));
        words.push_back(char('0' + s % 10));
        words.append(" s\nwaiting buyer");
        text->text.assign(words);
        atlas.LayoutText(*text, mesh);
    }
    EXPECT_EQ(HeapAllocationCount() - before, 0);
    EXPECT_GT(mesh.TriangleCount(), 0u);
}

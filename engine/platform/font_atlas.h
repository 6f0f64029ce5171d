// Glyphs of the UI's fonts baked on demand with stb_truetype into one alpha atlas, and text
// laid out from them into UI meshes. A glyph missing from the first font is taken from the
// next (DejaVu Sans for Latin text, WenQuanYi Micro Hei for Chinese when installed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/rect.h"
#include "engine/ui/graphic.h"

class Text;

class FontAtlas {
public:
    static constexpr int BakePixels = 40;  // glyph height the atlas holds; quads scale from it
    static constexpr int Size = 1024;      // atlas width and height in pixels

    struct Glyph {
        Rect uv;            // in the atlas, v up
        Rect box;           // at BakePixels, relative to the pen on the baseline, y up
        float advance = 0;  // at BakePixels
    };

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;

    // Adds a font file to the fallback chain. False (and logged) when it cannot be read.
    bool AddFont(const std::string& path);
    // The fonts found in the usual system places, in fallback order.
    static std::vector<std::string> SystemFonts();
    bool HasFonts() const { return !_fonts.empty(); }

    // The glyph for a code point, baked on first use; nullptr when no font has it or the
    // atlas is full.
    const Glyph* Get(uint32_t codepoint);
    float Ascent() const { return _ascent; }  // at BakePixels
    float LineHeight() const { return _lineHeight; }

    // One byte a pixel, Size x Size, the bottom row first. `dirty` is set when glyphs were
    // added since the renderer last uploaded it.
    const std::vector<uint8_t>& Pixels() const { return _pixels; }
    bool dirty = true;

    // Glyph quads of `text` inside its rectangle (the graphic's own space), wrapped at word
    // gaps and aligned as the label asks.
    void LayoutText(Text& text, UIMesh& mesh);

private:
    struct Font;
    struct Placed {
        int font = -1;
        Glyph glyph;
    };
    bool Bake(uint32_t codepoint, Placed& out);

    // A laid-out line: code points [begin, end) of _codePoints and its width.
    struct LineSpan {
        size_t begin = 0, end = 0;
        float width = 0;
    };

    std::vector<std::unique_ptr<Font>> _fonts;
    std::unordered_map<uint32_t, Placed> _glyphs;
    std::vector<uint8_t> _pixels;
    int _penX = 1, _penY = 1, _rowHeight = 0;  // shelf packing, from the bottom left
    float _ascent = BakePixels * 0.8f;
    float _lineHeight = BakePixels * 1.2f;
    // Kept between layouts, so that a label whose text changes every frame (a countdown)
    // lays out without touching the heap once they have grown.
    std::vector<uint32_t> _codePoints;
    std::vector<LineSpan> _lines;
};

// The code points of UTF-8 text into `out` (cleared first; its storage is reused); malformed
// bytes read as U+FFFD.
void DecodeUtf8(const std::string& text, std::vector<uint32_t>& out);

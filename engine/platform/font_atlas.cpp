// Font loading, on-demand glyph baking and text layout.
#include "engine/platform/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "engine/io/asset_reader.h"
#include "engine/log/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

// Turns code points into glyph bitmaps in one shared atlas, and a label's text into quads that
// sample it. AddFont builds the fallback chain, and its first font sets the ascent and line height
// for the whole chain. Get answers from a cache and has Bake rasterise and pack a glyph the first
// time it is asked for. LayoutText measures and breaks the lines with Get's advances, then walks
// the same spans again to place the quads. Glyph metrics stay at BakePixels and are scaled only
// during layout.
struct FontAtlas::Font {
    std::string path;
    // stbtt_fontinfo points into this data instead of copying it, so it must live as long as
    // `info` and stay unchanged once the font is initialised.
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    float scale = 1;  // font units to BakePixels
};

FontAtlas::FontAtlas() : _pixels(size_t(Size) * Size, 0) {}
// Defined here because destroying the unique_ptr<Font> elements needs the complete Font, which the
// header only declares.
FontAtlas::~FontAtlas() = default;

std::vector<std::string> FontAtlas::SystemFonts() {
    const char* candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    };
    std::vector<std::string> found;
    // With an error code, exists does not throw; a path that cannot be checked counts as absent.
    std::error_code ec;
    for (const char* c : candidates)
        if (std::filesystem::exists(c, ec)) found.emplace_back(c);
    return found;
}

bool FontAtlas::AddFont(const std::string& path) {
    auto font = std::make_unique<Font>();
    font->path = path;
    std::string bytes;
    Assets::Read(path, Assets::FontCap, bytes);
    font->bytes.assign(bytes.begin(), bytes.end());
    // Index 0 takes the first face of a collection (.ttc). An empty read gives -1 and fails below
    // without stb parsing it.
    int offset = font->bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(font->bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->info, font->bytes.data(), offset)) {
        Log::Warning("font: " + path + ": cannot read the font file");
        return false;
    }
    // Maps ascent minus descent to 40 pixels: with 1900 and -500 font units the scale is 40/2400,
    // so the ascent is about 31.7 pixels.
    font->scale = stbtt_ScaleForPixelHeight(&font->info, float(BakePixels));
    if (_fonts.empty()) {
        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&font->info, &ascent, &descent, &gap);
        _ascent = float(ascent) * font->scale;
        _lineHeight = float(ascent - descent + gap) * font->scale;
    }
    _fonts.push_back(std::move(font));
    return true;
}

bool FontAtlas::Bake(uint32_t codepoint, Placed& out) {
    for (size_t f = 0; f < _fonts.size(); ++f) {
        Font& font = *_fonts[f];
        int index = stbtt_FindGlyphIndex(&font.info, int(codepoint));
        // Index 0 means the font lacks the glyph. A space is let through regardless, so the first
        // font supplies its advance.
        if (index == 0 && codepoint != ' ') continue;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font.info, index, &advance, &bearing);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&font.info, index, font.scale, font.scale, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        out.font = int(f);
        out.glyph.advance = float(advance) * font.scale;
        // Nothing to draw, as for a space: the advance is kept, no atlas room is used, and the
        // zero box width makes LayoutText skip the quad.
        if (w <= 0 || h <= 0) {
            out.glyph.box = {};
            out.glyph.uv = {};
            return true;
        }
        // One pixel of gap keeps linear filtering from bleeding in the neighbours.
        if (_penX + w + 1 > Size) {
            // Opens a shelf above the tallest glyph of this one. With the pen at 1000 a 30 wide
            // glyph would need 1031 of 1024 pixels, so it moves up.
            _penX = 1;
            _penY += _rowHeight + 1;
            _rowHeight = 0;
        }
        // No height left. Later fonts are not tried, and Get remembers the failure for this code
        // point.
        if (_penY + h + 1 > Size) return false;
        std::vector<unsigned char> bitmap(size_t(w) * size_t(h));
        stbtt_MakeGlyphBitmap(&font.info, bitmap.data(), w, h, w, font.scale, font.scale, index);
        // The bitmap's first row is its top; the atlas's first row is its bottom.
        for (int row = 0; row < h; ++row)
            std::copy_n(&bitmap[size_t(row) * size_t(w)], w,
                        &_pixels[size_t(_penY + h - 1 - row) * Size + size_t(_penX)]);
        out.glyph.uv = {float(_penX) / Size, float(_penY) / Size, float(w) / Size, float(h) / Size};
        // stb measures y downward, so the lower edge is -y1: y0 = -28 and y1 = 8 give a box from
        // -8, below the baseline, with height 36.
        out.glyph.box = {float(x0), float(-y1), float(w), float(h)};
        _penX += w + 1;
        _rowHeight = std::max(_rowHeight, h);
        dirty = true;
        return true;
    }
    return false;
}

// Misses are cached too, as font -1, so a font added later is not searched for them. Returned
// pointers survive further insertions, as unordered_map does not move its elements.
const FontAtlas::Glyph* FontAtlas::Get(uint32_t codepoint) {
    auto it = _glyphs.find(codepoint);
    if (it == _glyphs.end()) {
        Placed p;
        if (!Bake(codepoint, p)) p.font = -1;
        it = _glyphs.emplace(codepoint, p).first;
    }
    return it->second.font >= 0 ? &it->second.glyph : nullptr;
}

// The lead byte's high bits give the sequence length, and each following byte adds six bits: C3 A9
// starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
void DecodeUtf8(const std::string& s, std::vector<uint32_t>& out) {
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        uint32_t cp = b;
        if (b >= 0x80) {
            if ((b >> 5) == 6) {
                extra = 1, cp = b & 0x1F;
            } else if ((b >> 4) == 14) {
                extra = 2, cp = b & 0x0F;
            } else if ((b >> 3) == 30) {
                extra = 3, cp = b & 0x07;
            } else {
                extra = -1;
            }
        }
        bool ok = extra >= 0 && i + size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + size_t(k)]);
            ok = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips just one byte, so a valid character after a broken lead survives: C3 41 gives
            // U+FFFD, then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
}

void FontAtlas::LayoutText(Text& text, UIMesh& mesh) {
    mesh.Clear();
    if (text.text.empty() || _fonts.empty()) return;
    Rect r = text.GetRectTransform().GetRect();
    float scale = float(text.fontSize) / BakePixels;
    float lineHeight = _lineHeight * scale * text.lineSpacing;

    // Lines of code points, broken at newlines and, where a line outgrows the rectangle, at
    // the last space before the edge (the space itself is dropped).
    DecodeUtf8(text.text, _codePoints);
    _lines.clear();
    _lines.push_back({});
    constexpr size_t NoSpace = size_t(-1);
    size_t spaceAt = NoSpace;  // the current line's last space, in _codePoints
    float widthAtSpace = 0;    // the line's width up to and with that space
    for (size_t k = 0; k < _codePoints.size(); ++k) {
        uint32_t cp = _codePoints[k];
        if (cp == '\n') {
            _lines.back().end = k;
            // Starting at k + 1 leaves the newline out of both spans. A trailing newline therefore
            // adds an empty line that counts in the height.
            _lines.push_back({k + 1, k + 1, 0});
            spaceAt = NoSpace;
            continue;
        }
        const Glyph* g = Get(cp);
        float adv = g ? g->advance * scale : 0;
        LineSpan& line = _lines.back();
        // The first test keeps at least one code point on each wrapped line, however narrow the
        // rectangle; a width of zero or less turns wrapping off.
        if (k > line.begin && line.width + adv > r.width && r.width > 0) {
            if (spaceAt != NoSpace) {
                // What follows the space moves down with its width. For "ab cd" at 10 a glyph in a
                // width of 45, 'd' overflows at 40: the rest is 40 - 30 = 10, and the first line
                // shrinks to 20.
                float restWidth = line.width - widthAtSpace;
                line.end = spaceAt;
                line.width = widthAtSpace - (Get(' ') ? Get(' ')->advance * scale : 0);
                _lines.push_back({spaceAt + 1, spaceAt + 1, restWidth});
            } else if (cp != ' ') {
                // A word too long for the line is cut before this glyph. A space instead hangs
                // over the edge, so the next glyph breaks there and drops it.
                line.end = k;
                _lines.push_back({k, k, 0});
            }
            spaceAt = NoSpace;
        }
        // Fetched afresh, because a push_back above may have moved the storage `line` refers to.
        _lines.back().width += adv;
        if (cp == ' ') {
            spaceAt = k;
            widthAtSpace = _lines.back().width;
        }
    }
    _lines.back().end = _codePoints.size();

    int a = int(text.alignment);
    int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float total = lineHeight * float(_lines.size());
    // The y axis points up. Two lines of 20 in a rectangle from 0 to 100 start at 100, 70 or 40
    // for upper, middle or lower.
    float top = row == 0   ? r.y + r.height
                : row == 1 ? r.y + r.height * 0.5f + total * 0.5f
                           : r.y + total;
    Color color = text.color;
    for (size_t i = 0; i < _lines.size(); ++i) {
        const LineSpan& line = _lines[i];
        float baseline = top - _ascent * scale - lineHeight * float(i);
        float pen = column == 0   ? r.x
                    : column == 1 ? r.x + (r.width - line.width) * 0.5f
                                  : r.x + r.width - line.width;
        for (size_t k = line.begin; k < line.end; ++k) {
            const Glyph* g = Get(_codePoints[k]);
            // Takes no width, matching the zero advance used while measuring.
            if (!g) continue;
            if (g->box.width > 0) {
                Rect quad{pen + g->box.x * scale, baseline + g->box.y * scale, g->box.width * scale,
                          g->box.height * scale};
                mesh.AddQuad(quad, color, g->uv);
            }
            pen += g->advance * scale;
        }
    }
}

// What the log does to text from outside before it is shown: long fields cut,
// bytes that are not UTF-8 escaped.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/log/log.h"

namespace {

// Length of the valid UTF-8 character at the start of `s`, or 0 when its first
// byte starts none (a stray continuation, an overlong form, a surrogate, past
// U+10FFFF, or cut short).
size_t CharLength(std::string_view s) {
    auto b = [&](size_t i) { return uint8_t(s[i]); };
    auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    uint8_t c = b(0);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) > 0x9F) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) > 0x8F) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

bool Plain(uint8_t c) {
    return c >= 0x20 ? c != 0x7F : (c == '\t' || c == '\n');
}

}  // namespace

namespace Log {

std::string Field(std::string_view text) {
    size_t at = 0;
    for (size_t chars = 0; at < text.size() && chars < FieldChars; ++chars) {
        size_t n = CharLength(text.substr(at));
        at += n ? n : 1;
    }
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + "... (" + std::to_string(text.size()) +
           " bytes in all)";
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    static constexpr char Hex[] = "0123456789abcdef";
    for (size_t at = 0; at < text.size();) {
        size_t n = CharLength(text.substr(at));
        if (n > 1 || (n == 1 && Plain(uint8_t(text[at])))) {
            out.append(text, at, n);
            at += n;
            continue;
        }
        uint8_t c = uint8_t(text[at++]);
        out += "\\x";
        out += Hex[c >> 4];
        out += Hex[c & 15];
    }
    return out;
}

}  // namespace Log

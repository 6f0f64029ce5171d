/*
 * Converts between bytes and Base64 text through a small bit accumulator: Encode shifts in 8 bits
 * and takes out 6 at a time, Decode the reverse. Both alphabets share these loops and differ in
 * their last two digits, the padding and the check of leftover bits. Decode checks the length
 * before the digits and gives no partial result on failure.
 */
#include "engine/io/base64.h"

namespace Base64 {

namespace {

const char* Digits(Alphabet a) {
    return a == Alphabet::Standard
               ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
               : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
}

// The 6-bit value of a digit, or -1.
int DigitValue(char c, Alphabet a) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    // The alphabets differ only at values 62 and 63, so only these need the table.
    const char* digits = Digits(a);
    if (c == digits[62]) return 62;
    if (c == digits[63]) return 63;
    return -1;
}

std::optional<std::vector<uint8_t>> Fail(std::string* error, const std::string& why) {
    if (error) *error = "Base64: " + why;
    return std::nullopt;
}

std::string BadDigit(size_t at, char c) {
    return "character " + std::to_string(at) + " ('" + std::string(1, c) + "') is no Base64 digit";
}

}  // namespace

std::string Encode(const std::vector<uint8_t>& bytes, Alphabet alphabet) {
    const char* digits = Digits(alphabet);
    std::string out;
    // Rounds up to whole groups of four: 4 bytes reserve 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    uint32_t acc = 0;
    int bits = 0;
    for (uint8_t b : bytes) {
        // Old bits are never cleared; they run off the top of `acc`, which is harmless as at most
        // 12 bits are ever pending here.
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += digits[(acc >> bits) & 63];
        }
    }
    // Zeros fill up the last digit. The single byte 0x4D gives digit 19 (T), leaves the bits 01,
    // and these become 010000, digit 16 (Q): "TQ", or "TQ==" when padded.
    if (bits > 0) out += digits[(acc << (6 - bits)) & 63];
    if (alphabet == Alphabet::Standard)
        while (out.size() % 4 != 0) out += '=';
    return out;
}

std::optional<std::vector<uint8_t>> Decode(std::string_view text, Alphabet alphabet,
                                           std::string* error) {
    size_t padding = 0;
    if (alphabet == Alphabet::Standard) {
        if (text.size() % 4 != 0)
            return Fail(error, "length " + std::to_string(text.size()) + " is not a multiple of 4");
        // A non-empty text has at least 4 characters here, so `size() - 2` is in range. Any
        // further '=' meets DigitValue and is refused.
        if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    } else if (text.size() % 4 == 1) {
        // One digit carries 6 bits, too few for a byte.
        return Fail(error, "length " + std::to_string(text.size()) + " leaves a lone digit");
    }
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < text.size() - padding; ++i) {
        int value = DigitValue(text[i], alphabet);
        if (value < 0) return Fail(error, BadDigit(i, text[i]));
        acc = (acc << 6) | uint32_t(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t((acc >> bits) & 0xFF));
        }
    }
    // The mask picks the `bits` low bits left over: "TQ" leaves 0000 and passes, "TR" leaves 0001
    // and is refused.
    if (alphabet == Alphabet::UrlSafe && bits > 0 && (acc & ((1u << bits) - 1)) != 0)
        return Fail(error, "bits set past the last whole byte");
    return out;
}

}  // namespace Base64

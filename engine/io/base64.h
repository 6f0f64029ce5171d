// Base64 in its two spellings the game reads and writes: the standard one (pictures sent as
// text) and the URL-safe one of share codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Base64 {

enum class Alphabet {
    // A-Z a-z 0-9 + /, "=" padding, the length a multiple of four.
    Standard,
    // A-Z a-z 0-9 - _, no padding; strict: the bits past the last whole byte must be zero,
    // so every text stands for one byte string and no two texts for the same.
    UrlSafe,
};

std::string Encode(const std::vector<uint8_t>& bytes, Alphabet alphabet);
// Nothing when `text` is not Base64 of that alphabet; `error` then says where and why.
std::optional<std::vector<uint8_t>> Decode(std::string_view text, Alphabet alphabet,
                                           std::string* error = nullptr);

}  // namespace Base64

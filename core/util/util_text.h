// Text helpers: MD5 of a text, phone-number check, character names, file URLs.
#pragma once

#include <string>
#include <string_view>

namespace Util {

// MD5 of the UTF-8 bytes as 32 lower-case hexadecimal digits.
std::string md5(std::string_view source);
// True when the whole text is a mainland mobile number: "^1[3456789]\d{9}$"
// (ASCII digits only).
bool IsHandset(std::string_view str_handset);
// False for the character names "juese_05", "juese_07" and "juese_12"
// (exact, case-sensitive), true for every other name.
bool IsWoMan(std::string_view jueseName);
// `path` unchanged when it contains "file://" anywhere, else "file://" + path.
std::string ToAdaptPlatform(std::string_view path);

}  // namespace Util

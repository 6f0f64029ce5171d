// Share codes: a town as one line of text that players pass around. "TV1." then base64url
// (no padding) of a bit-packed body and its CRC-32. The body holds the size, the names of
// the models used, the roads in road-list order (a step to a neighbour of the road before
// costs 3 bits) with their model and turn, and which other cells hold a building.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "builder/town_data.h"

// The one version this build writes and reads.
inline constexpr int ShareCodeVersion = 1;

// The code of a town that passes ValidateTown.
std::string EncodeShareCode(const TownData& town);
// The town of a code. A code that is truncated, changed, of another version or otherwise
// not one this build wrote gives nullopt and `error` says why ("share code: ...").
std::optional<TownData> DecodeShareCode(std::string_view code, std::string* error);

// Share codes: a town as one line of text that players pass around. "TV1." then base64url
// (no padding) of a bit-packed body and its CRC-32. The body holds the size, the names of
// the models used (and which of them are the five road tiles), the roads in road-list order
// (a step to a neighbour of the road before costs 3 bits), each road's model and turn (one
// bit when it is what the road fixing table gives its neighbourhood), and which other cells
// hold a building with its model.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "builder/town_data.h"

// The one version this build writes and reads.
inline constexpr int ShareCodeVersion = 1;

// The template names of the road tiles: dead end, straight, corner, three-way, four-way.
using RoadTileNames = std::array<std::string, 5>;

// The code of a town that passes ValidateTown. With the road tiles' names, roads that show
// what their neighbours give them take one bit each.
std::string EncodeShareCode(const TownData& town, const RoadTileNames* roadTiles = nullptr);
// The town of a code. A code that is truncated, changed, of another version or otherwise
// not one this build wrote gives nullopt and `error` says why ("share code: ...").
std::optional<TownData> DecodeShareCode(std::string_view code, std::string* error);

// The 32 named layers of nodes. Layer 0 is "Default"; scene files name the rest.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Layers {
constexpr int Count = 32;
constexpr uint32_t AllMask = 0xFFFFFFFFu;

// -1 when no layer has that name.
int NameToLayer(std::string_view name);
// Empty text for an unnamed layer.
const std::string& LayerToName(int layer);
// Names a layer; false when the index is out of range or the name is taken by another.
bool SetName(int layer, std::string name);
// Gives the name the first free index; returns its index (or the existing one), -1 when full.
int Define(std::string_view name);
// Mask of the named layers; unknown names add nothing.
uint32_t GetMask(std::initializer_list<std::string_view> names);
// Forgets every name but "Default" (tests, scene reloads).
void Reset();
// Bumped whenever a name changes, so that masks derived from names can be kept.
uint64_t Version();
}  // namespace Layers

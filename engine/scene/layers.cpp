/*
 * Holds a fixed table of layer names in which an empty string marks a free index, and a counter
 * that grows with each write to it. Names are found by a linear scan.
 */
#include "engine/scene/layers.h"

#include <array>

namespace {
std::array<std::string, Layers::Count>& Names() {
    static std::array<std::string, Layers::Count> names = [] {
        std::array<std::string, Layers::Count> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
}  // namespace

namespace Layers {
namespace {
// Starts at 1, so a cache that remembers version 0 counts as out of date at first.
uint64_t gVersion = 1;
}

uint64_t Version() {
    return gVersion;
}

int NameToLayer(std::string_view name) {
    // Free entries are empty strings, so without this check an empty name would match the first
    // free layer.
    if (name.empty()) return -1;
    for (int i = 0; i < Count; ++i)
        if (Names()[i] == name) return i;
    return -1;
}

const std::string& LayerToName(int layer) {
    static const std::string none;
    return layer >= 0 && layer < Count ? Names()[layer] : none;
}

bool SetName(int layer, std::string name) {
    if (layer < 0 || layer >= Count) return false;
    int existing = NameToLayer(name);
    if (existing >= 0 && existing != layer) return false;
    Names()[layer] = std::move(name);
    ++gVersion;
    return true;
}

int Define(std::string_view name) {
    int existing = NameToLayer(name);
    if (existing >= 0) return existing;
    // Index 0 is left out because it belongs to "Default".
    for (int i = 1; i < Count; ++i)
        if (Names()[i].empty()) {
            Names()[i] = std::string(name);
            ++gVersion;
            return i;
        }
    return -1;
}

uint32_t GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        // Names at indices 0 and 3 give 1 | 8 = 9.
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

void Reset() {
    ++gVersion;
    for (int i = 1; i < Count; ++i) Names()[i].clear();
    Names()[0] = "Default";
}
}  // namespace Layers

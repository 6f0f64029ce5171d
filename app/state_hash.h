// The game state a recording checks once a second of game time, as named parts:
// in the delivery game the courier, the enemies, the coins, the countdowns and
// the level; in the town the grid and the structures. Readable where small
// (the courier's position, the coins), a hash where large.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/replay_file.h"

class Scene;

std::vector<StatePart> DeliveryState(Scene& scene);
std::vector<StatePart> TownState(Scene& scene);

// FNV-1a over bytes, for the parts too large to write out.
class StateHasher {
public:
    void Bytes(const void* data, size_t size);
    void Int(int64_t v) { Bytes(&v, sizeof v); }
    // Floats by their bits, with -0 taken as 0 (the same position either way).
    void Float(float v);
    void Text(std::string_view s);
    std::string Hex() const;

private:
    uint64_t _h = 14695981039346656037ull;
};

// The first part that differs between two checks, as "NAME is A, recorded B"
// ("" when they agree); a part missing on one side counts as differing.
std::string FirstDifference(const std::vector<StatePart>& now,
                            const std::vector<StatePart>& recorded);

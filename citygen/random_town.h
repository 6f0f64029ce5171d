// Random towns as a player might draw them: one connected road network grown from the
// middle in straight stretches, houses and special buildings beside the roads. For trials
// of the ride (the autopilot on many towns) and for demos; the same seed, the same town.
#pragma once

#include <cstdint>

#include "builder/town_data.h"

// A town of `side` x `side` cells (at least 8). Every one can be ridden: it has one road
// network, two special buildings and several houses beside it.
TownData RandomTown(uint32_t seed, int side);

// The town builder run: loads the town scene and plays it, headless with a script of
// input commands, and writes the town out as JSON when asked.
#pragma once

#include <optional>

#include "app/options.h"
#include "builder/town_ride.h"

class RunTape;

// Records or replays through `tape` when it says so. When the player chose to ride the
// town, the run ends there and `ride` (when given) holds the town to ride.
int RunTown(const Options& options, RunTape& tape, std::optional<RideRequest>* ride = nullptr);

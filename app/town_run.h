// The town builder run: loads the town scene and plays it, headless with a script of
// input commands, and writes the town out as JSON when asked.
#pragma once

#include "app/options.h"

class RunTape;

// Records or replays through `tape` when it says so.
int RunTown(const Options& options, RunTape& tape);

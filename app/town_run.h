// The town builder run: loads the town scene and plays it, headless with a script of
// input commands, and writes the town out as JSON when asked.
#pragma once

#include "app/options.h"

int RunTown(const Options& options);

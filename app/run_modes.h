// Runs the mode the command line chose (and the rides the town builder starts); returns the
// exit status.
#pragma once

#include "app/options.h"

class RunTape;

int PlayModes(const Options& options, RunTape& tape);

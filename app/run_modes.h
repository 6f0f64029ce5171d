// Runs the mode the command line chose; returns the exit status.
#pragma once

#include "app/options.h"

int RunMode(const Options& options);

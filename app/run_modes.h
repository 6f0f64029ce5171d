// Runs the mode the command line chose; returns the exit status.
#pragma once

#include "app/options.h"

class RunTape;

int RunMode(const Options& options, RunTape& tape);

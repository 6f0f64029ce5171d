// The town as JSON for scripted runs and tests: the grid's cells row by row, the road
// list, and every registered structure with the template it shows and its turn.
#pragma once

#include <nlohmann/json.hpp>

class PlacementManager;

// {"width", "height", "cells": [one text per row, z = 0 first, one character per x:
// "." Empty, "R" Road, "S" Structure, "P" SpecialStructure], "roads": [[x, z], ...] in the
// grid's road-list order, "structures": [{"x", "z", "kind", "model", "turn", "committed"}]
// sorted by z, then x}.
nlohmann::ordered_json DumpTown(const PlacementManager& placementManager);

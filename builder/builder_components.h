// Makes the town builder's component types known to scene files and Instantiate.
#pragma once

void RegisterBuilderComponents();

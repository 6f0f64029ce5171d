// A road drag over a large town, frame by frame, beside the path search of the same drag.
#pragma once

// Runs the drag on the real town scene and prints its figures, the last line
// "drag bench: frame us F search us S ratio R allocations per tile A". Returns 0, or 1 when
// the scene could not be set up.
int RunDragBench();

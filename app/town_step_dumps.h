// --dump-steps: one JSON line per change of the town (its kind, the town, whether it is
// kept on disk), written for scripted checks of the builder.
#pragma once

#include <string>

class Scene;

// Truncates `file` and has the scene's town keeper append a line to it at start and after
// each change. False when the scene has no town keeper or placement manager.
bool ConnectStepDumps(Scene& scene, const std::string& file);

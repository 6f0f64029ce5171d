// The engine as every run of the executable assembles it: the engine's component types, the
// modules in frame order, the scene file with one error report, and the input script's
// `click PATH` resolved the same way in every game.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/audio_backend.h"
#include "engine/math/vec.h"

class Engine;
class InputModule;
class Scene;
class SceneNode;
class ScriptedInput;

struct EngineParts {
    // The sound device; null: the headless backend, which only records.
    std::unique_ptr<AudioBackend> sound;
    // Drawing runs: adds the renderer and window modules after the others.
    std::function<void(Engine&)> addDrawing;
};

// Registers the engine's component types (physics, UI, render, audio) for scene files; each
// game registers its own beside them.
void RegisterEngineComponents();

// Adds the modules in frame order: audio, HTTP client, input, UI, physics, then the drawing
// modules when given. Returns the input module, which has no source yet.
InputModule& AssembleEngine(Engine& engine, EngineParts parts);

// Loads `file` into `scene` and adds the settings notice to its canvas. False with "cannot load the scene FILE" followed by every error
// the loader found, one an indented line, in `error`.
bool LoadSceneFile(const std::string& file, Scene& scene, std::string* error);

// The screen centre of a UI node; none when it is missing, inactive or has no rectangle.
std::optional<Vec2> ScreenCentreOf(SceneNode* node);
// The node at the "/"-separated `path`, taking the active one where several children share a
// name (a closing panel stays in the scene for its fade, beside the new one); null when missing.
SceneNode* FindShownNode(Scene& scene, const std::string& path);
// Resolves the script's `click PATH` to the screen centre of the shown node at PATH.
void ConnectClicks(ScriptedInput& script, Scene& scene);

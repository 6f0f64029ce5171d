// Finding what the presentation expects in the scene. A missing piece is a scene
// configuration error: it throws, and the engine reports it at the hook.
#pragma once

#include <string>
#include <string_view>

#include "engine/scene/scene.h"

// The active node called `name` in the scene of `from`.
inline SceneNode& FindNamed(const SceneNode& from, std::string_view name) {
    Scene* scene = from.GetScene();
    SceneNode* found = scene ? scene->Find(name) : nullptr;
    if (!found)
        throw MissingReferenceError(from.Path() + ": no active node named \"" + std::string(name) +
                                    "\" in the scene");
    return *found;
}

// `p`, or a throw naming `what` when it is missing.
template <class T>
T& Required(T* p, const SceneNode& from, std::string_view what) {
    if (!p) throw MissingReferenceError(from.Path() + ": " + std::string(what) + " is missing");
    return *p;
}

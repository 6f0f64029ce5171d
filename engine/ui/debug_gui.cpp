/*
 * Holds one skin shared by all callers and runs the OnGUI handlers in two passes, collecting first
 * and calling afterwards.
 */
#include "engine/ui/debug_gui.h"

#include <vector>

#include "engine/scene/scene.h"

namespace DebugGUI {

GUISkin& Skin() {
    static GUISkin skin;
    return skin;
}

void RunOnGUI(Scene& scene) {
    std::vector<Component*> handlers;
    scene.Root().VisitTree(false, [&](const SceneNode& n) {
        for (auto& c : n.Components())
            if (c->Alive() && c->Enabled() && dynamic_cast<IGUIHandler*>(c.get()))
                handlers.push_back(c.get());
        return true;
    });
    // The walk is over by now, so a handler may add nodes or components.
    for (Component* c : handlers)
        RunHook(*c, "OnGUI", [c] { dynamic_cast<IGUIHandler*>(c)->OnGUI(); });
}

}  // namespace DebugGUI

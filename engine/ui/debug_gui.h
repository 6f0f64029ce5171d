// The immediate-mode debug overlay's shared look, and the components that take part
// while it draws.
#pragma once

class Scene;

struct GUIStyle {
    int fontSize = 0;  // pixels; 0 uses the overlay's default
};

struct GUISkin {
    GUIStyle button;
    GUIStyle label;
};

// A component that works on the overlay while it is drawn.
class IGUIHandler {
public:
    virtual ~IGUIHandler() = default;
    virtual void OnGUI() = 0;
};

namespace DebugGUI {
GUISkin& Skin();
// Calls OnGUI of every active, enabled component that has one, in hierarchy order;
// the overlay runs it each frame before it draws.
void RunOnGUI(Scene& scene);
}  // namespace DebugGUI

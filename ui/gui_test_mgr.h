// Debug aid: sizes the debug overlay's buttons to the screen width.
#pragma once

#include "engine/scene/component.h"
#include "engine/ui/debug_gui.h"

class GUITestMgr final : public Component, public IGUIHandler {
    TARVO_COMPONENT("GUITestMgr")
public:
    // Button font size = screen width in pixels / 20, fractions dropped.
    void OnGUI() override;
};

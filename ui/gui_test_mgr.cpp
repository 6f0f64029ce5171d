/*
 * Sets the button font anew on each OnGUI call, so it follows a resized window; 1920 pixels give
 * 96.
 */
#include "ui/gui_test_mgr.h"

#include "engine/render/screen.h"

void GUITestMgr::OnGUI() {
    DebugGUI::Skin().button.fontSize = Screen::Width() / 20;
}

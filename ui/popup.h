// A panel shown as a modal popup: a dimming background fades in behind it, the
// panel's "Open" and "Close" animation states play, and closing resumes the clock.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"

class Popup final : public Component {
    TARVO_COMPONENT("Popup")
public:
    Color backgroundColor{10.0f / 255, 10.0f / 255, 10.0f / 255, 0.6f};
    Ref<SceneNode> m_background;  // created by the last Open, destroyed by the closing routine

    void Reflect(FieldVisitor& v) override;

    // Activates the panel and fades its background in, also while the clock is paused.
    void Open();
    // Plays "Close" when the panel is in "Open", fades the background out, sets the
    // time scale to 1 and destroys the panel with its background 0.5 s later.
    void Close();

private:
    void AddBackground();
    void RemoveBackground();
    Routine RunPopupDestroy();
};

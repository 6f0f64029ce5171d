// Opens a fresh instance of a panel template as a popup under the UI canvas.
#pragma once

#include "engine/scene/component.h"
#include "engine/ui/canvas.h"

class PopupOpener : public Component {
    TARVO_COMPONENT("PopupOpener")
public:
    TemplateRef popupTemplate;  // what the next OpenPopup instantiates
    Ref<Canvas> m_canvas;       // of the node named "Canvas", found at start

    void Reflect(FieldVisitor& v) override;
    void Start() override;

    // A new node every time; it starts at scale 0 and its "Open" state grows it.
    virtual void OpenPopup();
};

// Instantiating a panel template as a popup under the canvas.
#include "ui/popup_opener.h"

#include "engine/scene/node_template.h"
#include "engine/scene/scene.h"
#include "ui/popup.h"
#include "ui/scene_lookup.h"

void PopupOpener::Reflect(FieldVisitor& v) {
    v.Field("popupTemplate", popupTemplate);
    v.Field("m_canvas", m_canvas);
}

void PopupOpener::Start() {
    // Looked up once here; OpenPopup uses m_canvas unchecked, so Start has to run before the first
    // popup is opened.
    SceneNode& canvas = FindNamed(Node(), "Canvas");
    m_canvas = Required(canvas.GetComponent<Canvas>(), canvas, "Canvas component");
}

void PopupOpener::OpenPopup() {
    // Fails with the opener's path and the template's name, so the faulty scene entry can be
    // found.
    if (!popupTemplate)
        throw MissingReferenceError(Node().Path() + ": popupTemplate '" + popupTemplate.name +
                                    "' is not set");
    Scene& scene = Required(Node().GetScene(), Node(), "the opener's scene");
    SceneNode* popup = scene.Instantiate(*popupTemplate.value);
    popup->SetActive(true);
    Transform& t = popup->GetTransform();
    t.SetLocalScale({0, 0, 0});
    // The panel has to be under the canvas before Open, which gives the background the panel's
    // sibling index to place it behind the panel.
    t.SetParent(&m_canvas->GetTransform(), false);
    Required(popup->GetComponent<Popup>(), *popup, "Popup component").Open();
}

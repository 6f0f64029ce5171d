// Opening and closing a popup with its dimming background.
#include "ui/popup.h"

#include "engine/scene/scene.h"
#include "engine/time/frame_clock.h"
#include "engine/ui/animator.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "ui/scene_lookup.h"

void Popup::Reflect(FieldVisitor& v) {
    v.Field("backgroundColor", backgroundColor);
    v.Field("m_background", m_background);
}

void Popup::Open() {
    Node().SetActive(true);
    AddBackground();
}

// The background is one flat colour over the whole canvas: an image without a
// sprite draws its colour, which is what a one-pixel picture of that colour
// stretched over the canvas shows.
void Popup::AddBackground() {
    Scene& scene = Required(Node().GetScene(), Node(), "the popup's scene");
    SceneNode* background = scene.CreateNode("PopupBackground");
    m_background = background;
    auto* image = background->AddComponent<Image>();
    image->sprite.clear();
    image->color = backgroundColor;
    image->CrossFadeAlpha(0, 0, true);
    image->CrossFadeAlpha(1, 0.4f, true);

    SceneNode& canvas = FindNamed(Node(), "Canvas");
    auto& canvasRect = Required(canvas.GetComponent<RectTransform>(), canvas, "RectTransform");
    Transform& t = background->GetTransform();
    t.SetLocalScale({1, 1, 1});
    image->GetRectTransform().sizeDelta = canvasRect.Size();
    t.SetParent(&canvas.GetTransform(), false);
    t.SetSiblingIndex(GetTransform().SiblingIndex());
}

void Popup::Close() {
    Animator& animator = Required(GetComponent<Animator>(), Node(), "Animator");
    if (animator.CurrentStateName() == "Open") animator.Play("Close");
    RemoveBackground();
    StartRoutine(RunPopupDestroy());
}

void Popup::RemoveBackground() {
    if (auto* image = m_background->GetComponent<Image>()) image->CrossFadeAlpha(0, 0.2f, true);
}

Routine Popup::RunPopupDestroy() {
    Time::SetTimeScale(1);
    co_await WaitSeconds{0.5f};
    SceneNode& background = *m_background;
    Scene& scene = *Node().GetScene();
    scene.Destroy(&background);
    // The closed panel goes too (the player sees it gone either way), so a long
    // session does not collect one dead panel per level.
    scene.Destroy(&Node());
}

// The settings notice: a text child of the canvas, empty while all is well.
#include "engine/ui/settings_notice.h"

#include "engine/i18n/translations.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/settings/settings_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

void SettingsNotice::LateUpdate() {
    Text* text = GetComponent<Text>();
    if (!text) return;
    std::string notice = SettingsStore::HasMain() ? SettingsStore::Main().Notice() : "";
    if (!notice.empty()) notice = Tr(notice);
    if (text->text != notice) text->text = notice;
    // Drawn over the panels opened after it, dimming backgrounds included.
    Transform& t = GetTransform();
    if (!notice.empty() && t.Parent() && t.SiblingIndex() != t.Parent()->ChildCount() - 1)
        t.SetAsLastSibling();
}

SettingsNotice* SettingsNotice::Attach(Scene& scene) {
    Canvas* canvas = FindScreenOverlayCanvas(scene);
    if (!canvas) return nullptr;
    SceneNode* node = scene.CreateNode("SettingsNotice");
    auto* rect = node->AddComponent<RectTransform>();
    rect->anchorMin = {0, 1};
    rect->anchorMax = {1, 1};
    rect->pivot = {0.5f, 1};
    rect->sizeDelta = {-40, 48};
    node->GetTransform().SetParent(&canvas->GetTransform(), false);
    rect->SetAnchoredPosition({0, -12});
    auto* text = node->AddComponent<Text>();
    text->fontSize = 30;
    text->alignment = TextAnchor::UpperCenter;
    text->color = Color{1.0f, 0.85f, 0.2f, 1};
    // A notice must not swallow the presses meant for what lies under it.
    text->raycastTarget = false;
    return node->AddComponent<SettingsNotice>();
}

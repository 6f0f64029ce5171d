// The screen note: a dark band with a line of text under the top edge of the first overlay
// canvas, shown while it has something to say.
#include "engine/ui/screen_note.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {
// The band that carries the note's text; shown only while there is a note.
SceneNode* Band(ScreenNote& note) {
    Transform& t = note.GetTransform();
    return t.ChildCount() > 0 ? &t.GetChild(0)->Node() : nullptr;
}
}  // namespace

void ScreenNote::LateUpdate() {
    if (_until < 0 || Time::UnscaledTime() < _until) return;
    if (SceneNode* band = Band(*this)) band->SetActive(false);
    _until = -1;
}

ScreenNote* ScreenNote::Show(Scene& scene, const std::string& message, float seconds) {
    ScreenNote* note = scene.FindComponent<ScreenNote>();
    if (!note) {
        Canvas* canvas = FindScreenOverlayCanvas(scene);
        if (!canvas) return nullptr;
        // Below the top edge, where the settings notice and the builder's messages sit.
        SceneNode* node = scene.CreateNode("ScreenNote");
        auto* rect = node->AddComponent<RectTransform>();
        rect->anchorMin = {0.5f, 1};
        rect->anchorMax = {0.5f, 1};
        rect->pivot = {0.5f, 1};
        rect->sizeDelta = {420, 52};
        node->GetTransform().SetParent(&canvas->GetTransform(), false);
        rect->SetAnchoredPosition({0, -84});
        SceneNode* band = scene.CreateNode("Band");
        auto* bandRect = band->AddComponent<RectTransform>();
        bandRect->anchorMin = {0, 0};
        bandRect->anchorMax = {1, 1};
        bandRect->sizeDelta = {0, 0};
        band->GetTransform().SetParent(&node->GetTransform(), false);
        auto* backdrop = band->AddComponent<Image>();
        backdrop->color = Color{0.08f, 0.09f, 0.12f, 0.78f};
        backdrop->raycastTarget = false;  // presses reach what lies under it
        SceneNode* label = scene.CreateNode("Label");
        auto* labelRect = label->AddComponent<RectTransform>();
        labelRect->anchorMin = {0, 0};
        labelRect->anchorMax = {1, 1};
        labelRect->sizeDelta = {0, 0};
        label->GetTransform().SetParent(&band->GetTransform(), false);
        auto* text = label->AddComponent<Text>();
        text->fontSize = 30;
        text->alignment = TextAnchor::MiddleCenter;
        text->color = Color{1, 1, 1, 1};
        text->raycastTarget = false;
        note = node->AddComponent<ScreenNote>();
    }
    SceneNode* band = Band(*note);
    if (!band) return note;
    band->SetActive(true);
    if (Text* text = band->GetComponentInChildren<Text>()) text->text = message;
    note->_until = Time::UnscaledTime() + seconds;
    return note;
}

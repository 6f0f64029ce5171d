// The screen note: a text child of the first overlay canvas, empty when it has nothing to say.
#include "engine/ui/screen_note.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/time/frame_clock.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

void ScreenNote::LateUpdate() {
    if (_until < 0 || Time::UnscaledTime() < _until) return;
    if (Text* text = GetComponent<Text>()) text->text.clear();
    _until = -1;
}

ScreenNote* ScreenNote::Show(Scene& scene, const std::string& message, float seconds) {
    ScreenNote* note = scene.FindComponent<ScreenNote>();
    if (!note) {
        Canvas* canvas = nullptr;
        for (Canvas* c : scene.FindComponents<Canvas>())
            if (c->renderMode == RenderMode::ScreenSpaceOverlay) {
                canvas = c;
                break;
            }
        if (!canvas) return nullptr;
        SceneNode* node = scene.CreateNode("ScreenNote");
        auto* rect = node->AddComponent<RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 0};
        rect->pivot = {0.5f, 0};
        rect->sizeDelta = {-40, 48};
        node->GetTransform().SetParent(&canvas->GetTransform(), false);
        rect->SetAnchoredPosition({0, 64});
        auto* text = node->AddComponent<Text>();
        text->fontSize = 30;
        text->alignment = TextAnchor::LowerCenter;
        text->color = Color{1, 1, 1, 1};
        text->raycastTarget = false;  // presses reach what lies under it
        note = node->AddComponent<ScreenNote>();
    }
    if (Text* text = note->GetComponent<Text>()) text->text = message;
    note->_until = Time::UnscaledTime() + seconds;
    return note;
}

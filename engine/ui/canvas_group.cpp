#include "engine/ui/canvas_group.h"

#include "engine/scene/scene_node.h"

float CanvasGroup::GroupAlpha(const SceneNode& node) {
    float a = 1;
    for (const SceneNode* n = &node; n; n = n->Parent())
        for (CanvasGroup* g : n->GetComponents<CanvasGroup>())
            if (g->Enabled()) a *= g->alpha;
    return a;
}

bool CanvasGroup::GroupsAllowInteraction(const SceneNode& node) {
    for (const SceneNode* n = &node; n; n = n->Parent())
        for (CanvasGroup* g : n->GetComponents<CanvasGroup>())
            if (g->Enabled() && !g->interactable) return false;
    return true;
}

bool CanvasGroup::GroupsBlockRaycasts(const SceneNode& node) {
    for (const SceneNode* n = &node; n; n = n->Parent())
        for (CanvasGroup* g : n->GetComponents<CanvasGroup>())
            if (g->Enabled() && !g->blocksRaycasts) return false;
    return true;
}

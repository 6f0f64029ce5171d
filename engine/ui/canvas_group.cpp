// Canvas groups: opacity and interaction switches combined over a node and its ancestors.
#include "engine/ui/canvas_group.h"

#include "engine/scene/scene_node.h"

// Multiplies from the node itself up to the root: 0.5 on the node and 0.5 on its parent give 0.25.
// Without enabled groups the result is 1.
float CanvasGroup::GroupAlpha(const SceneNode& node) {
    float a = 1;
    for (const SceneNode* n = &node; n; n = n->Parent())
        for (auto& c : n->Components())
            if (auto* g =
                    ComponentIs<CanvasGroup>(*c) ? static_cast<CanvasGroup*>(c.get()) : nullptr;
                g && g->Alive() && g->Enabled())
                a *= g->alpha;
    return a;
}

// One enabled group that forbids interaction decides for everything below it; a nested group set
// to true cannot turn it back on.
bool CanvasGroup::GroupsAllowInteraction(const SceneNode& node) {
    for (const SceneNode* n = &node; n; n = n->Parent())
        for (auto& c : n->Components())
            if (auto* g =
                    ComponentIs<CanvasGroup>(*c) ? static_cast<CanvasGroup*>(c.get()) : nullptr;
                g && g->Alive() && g->Enabled() && !g->interactable)
                return false;
    return true;
}

// Canvas layout applies the same rule on its way down the tree, as `blocks` in Collect, so change
// both together.
bool CanvasGroup::GroupsBlockRaycasts(const SceneNode& node) {
    for (const SceneNode* n = &node; n; n = n->Parent())
        for (auto& c : n->Components())
            if (auto* g =
                    ComponentIs<CanvasGroup>(*c) ? static_cast<CanvasGroup*>(c.get()) : nullptr;
                g && g->Alive() && g->Enabled() && !g->blocksRaycasts)
                return false;
    return true;
}

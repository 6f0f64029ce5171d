// Fades, disables or makes click-through a whole UI subtree.
#pragma once

#include "engine/scene/component.h"

class SceneNode;

class CanvasGroup : public Component {
    TARVO_COMPONENT("CanvasGroup")
public:
    bool IsInterfacePart() const override { return true; }
    float alpha = 1;             // multiplies the opacity of every graphic below
    bool interactable = true;    // false: buttons below ignore clicks
    bool blocksRaycasts = true;  // false: graphics below never catch the pointer

    void Reflect(FieldVisitor& v) override {
        v.Field("alpha", alpha);
        v.Field("interactable", interactable);
        v.Field("blocksRaycasts", blocksRaycasts);
    }

    // Products over the enabled groups on `node` and its ancestors.
    static float GroupAlpha(const SceneNode& node);
    static bool GroupsAllowInteraction(const SceneNode& node);
    static bool GroupsBlockRaycasts(const SceneNode& node);
};

// Debug aid left in the scene: holds references to the courier and the screens, and
// a control target that does nothing.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"
#include "ui/tarvo_ui_controller.h"

class Test final : public Component {
    TARVO_COMPONENT("Test")
public:
    Ref<Transform> playerT;
    Ref<TarvoUIController> uiController;

    void Reflect(FieldVisitor& v) override;
    void Start() override {}
    void OnClickDebugBtn() {}
};

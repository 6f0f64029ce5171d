// The mode buttons of the builder (road, house, special building, bulldoze): a click outlines
// the chosen button and reports the mode through its slot.
#pragma once

#include <vector>

#include "core/tessel/delegate.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_node.h"  // button.h needs the complete node type
#include "engine/ui/button.h"

class UIController : public Component {
    TARVO_COMPONENT("UIController")
public:
    Tessel::MulticastDelegate<> OnRoadPlacement;
    Tessel::MulticastDelegate<> OnHousePlacement;
    Tessel::MulticastDelegate<> OnSpecialPlacement;
    Tessel::MulticastDelegate<> OnBulldoze;
    Ref<Button> placeRoadButton;  // each with an Outline on its node
    Ref<Button> placeHouseButton;
    Ref<Button> placeSpecialButton;
    Ref<Button> bulldozeButton;  // optional; the fourth mode
    Color outlineColor;                   // of the highlight outline
    std::vector<Ref<Button>> buttonList;  // house, road, special (, bulldoze); built at start

    void Reflect(FieldVisitor& v) override;
    void Start() override;

    // Colours the button's outline and switches it on.
    void ModifyOutline(Button& button);
    // Switches off the outline of every button.
    void ResetButtonColor();

private:
    void Choose(const Ref<Button>& button, const Tessel::MulticastDelegate<>& slot);
};

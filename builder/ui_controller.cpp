// Mode buttons of the town builder.
#include "builder/ui_controller.h"

#include "engine/ui/outline.h"

void UIController::Reflect(FieldVisitor& v) {
    v.Field("placeRoadButton", placeRoadButton);
    v.Field("placeHouseButton", placeHouseButton);
    v.Field("placeSpecialButton", placeSpecialButton);
    v.Field("bulldozeButton", bulldozeButton);
    v.Field("outlineColor", outlineColor);
}

void UIController::Start() {
    // ResetButtonColor walks this list, so a mode button left out of it would keep its outline
    // when another mode is chosen.
    buttonList = {placeHouseButton, placeRoadButton, placeSpecialButton};
    placeRoadButton->onClick.AddListener([this] { Choose(placeRoadButton, OnRoadPlacement); });
    placeHouseButton->onClick.AddListener([this] { Choose(placeHouseButton, OnHousePlacement); });
    placeSpecialButton->onClick.AddListener(
        [this] { Choose(placeSpecialButton, OnSpecialPlacement); });
    if (bulldozeButton) {
        buttonList.push_back(bulldozeButton);
        bulldozeButton->onClick.AddListener([this] { Choose(bulldozeButton, OnBulldoze); });
    }
}

// Clears all outlines before setting one, so at most one listed button stays highlighted. The slot
// comes last, so its listeners run with the new highlight in place. Clicking the chosen button
// again reports its mode again.
void UIController::Choose(const Ref<Button>& button, const Tessel::MulticastDelegate<>& slot) {
    ResetButtonColor();
    ModifyOutline(*button);
    slot.Invoke();
}

void UIController::ModifyOutline(Button& button) {
    // The outline is used without a test, so a button passed here needs an Outline on its node.
    Outline& outline = *Ref<Outline>(button.GetComponent<Outline>());
    outline.effectColor = outlineColor;
    outline.SetEnabled(true);
}

void UIController::ResetButtonColor() {
    for (auto& button : buttonList)
        Ref<Outline>(button->GetComponent<Outline>())->SetEnabled(false);
}

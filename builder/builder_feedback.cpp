// Hover cell, drawing tint, hint line and messages of the builder.
#include "builder/builder_feedback.h"

#include <algorithm>
#include <unordered_set>

#include "engine/i18n/translations.h"
#include "engine/time/frame_clock.h"

void BuilderFeedback::Reflect(FieldVisitor& v) {
    v.Field("placementManager", placementManager);
    v.Field("structureManager", structureManager);
    v.Field("bulldozer", bulldozer);
    v.Field("gameManager", gameManager);
    v.Field("inputManager", inputManager);
    v.Field("hoverCell", hoverCell);
    v.Field("hintText", hintText);
    v.Field("messageText", messageText);
    v.Field("messagePanel", messagePanel);
    v.Field("canColor", canColor);
    v.Field("cannotColor", cannotColor);
    v.Field("previewTint", previewTint);
    v.Field("messageSeconds", messageSeconds);
}

void BuilderFeedback::Start() {
    auto show = [this](const std::string& refusal, Vec3Int cell) {
        ShowMessage(Tr(PlayerWords(refusal, cell)));
    };
    if (structureManager) structureManager->onRefused = show;
    if (bulldozer) bulldozer->onRefused = show;
}

const char* BuilderFeedback::HintFor(BuilderMode mode) {
    switch (mode) {
        case BuilderMode::Road:
            return "Road: press on free ground and drag to draw a road";
        case BuilderMode::House:
            return "House: press a free cell beside a road";
        case BuilderMode::Special:
            return "Special building: press a free cell beside a road";
        case BuilderMode::Bulldoze:
            return "Bulldoze: press a road or a building to remove it";
        case BuilderMode::None:
            break;
    }
    return "Choose a mode on the left";
}

// The log keeps the placement rules' own texts; the player reads what stands in the way.
const char* BuilderFeedback::PlayerWords(std::string_view refusal, Vec3Int cell) const {
    if (refusal == "This position is out of bounds") return "That is outside the town";
    if (refusal == "Must be placed near a road") return "Build it beside a road";
    if (refusal == "This position is not EMPTY") {
        bool road = placementManager && placementManager->CheckIfPositionInBound(cell) &&
                    placementManager->CheckIfPositionIsOfType(cell, CellType::Road);
        return road ? "A road is already here" : "A building is already here";
    }
    if (refusal == "Nothing to remove here") return "Nothing to remove here";
    return refusal.data();
}

void BuilderFeedback::ShowMessage(const std::string& text) {
    if (!messageText) return;
    messageText->text = text;
    if (messagePanel) messagePanel->SetActive(true);
    _messageUntil = Time::UnscaledTime() + messageSeconds;
}

bool BuilderFeedback::CanActAt(BuilderMode mode, Vec3Int cell) const {
    const PlacementManager& placement = *placementManager;
    if (!placement.CheckIfPositionInBound(cell)) return false;
    switch (mode) {
        case BuilderMode::Road:
            return placement.CheckIfPositionIsFree(cell);
        case BuilderMode::House:
        case BuilderMode::Special:
            return structureManager && !structureManager->PlacementRefusal(cell);
        case BuilderMode::Bulldoze:
            return bulldozer && !bulldozer->RemovalRefusal(cell);
        case BuilderMode::None:
            break;
    }
    return false;
}

void BuilderFeedback::LateUpdate() {
    BuilderMode mode = gameManager ? gameManager->mode : BuilderMode::None;
    // The hint is written again only when the mode or the language changed.
    if (hintText && (mode != _hintMode || Translations::Revision() != _hintRevision)) {
        _hintMode = mode;
        _hintRevision = Translations::Revision();
        hintText->text =
            Tr(HintFor(mode)) + "   ·   " + Tr("Ctrl+Z undo, Ctrl+Y redo, wheel or pinch to zoom");
    }
    if (messageText && _messageUntil >= 0 && Time::UnscaledTime() >= _messageUntil) {
        messageText->text.clear();
        if (messagePanel) messagePanel->SetActive(false);
        _messageUntil = -1;
    }
    if (!placementManager || !placementManager->placementGrid) return;
    UpdateHover();
    UpdateTint();
}

void BuilderFeedback::UpdateHover() {
    if (!hoverCell) return;
    std::optional<Vec3Int> cell;
    if (inputManager && !InputManager::PointerOverInterface()) cell = inputManager->RaycastGround();
    BuilderMode mode = gameManager ? gameManager->mode : BuilderMode::None;
    bool show =
        cell && mode != BuilderMode::None && placementManager->CheckIfPositionInBound(*cell);
    if (hoverCell->ActiveSelf() != show) hoverCell->SetActive(show);
    if (!show) return;
    hoverCell->GetTransform().SetPosition({float(cell->x), 0.03f, float(cell->z)});
    if (auto* renderer = hoverCell->GetComponent<MeshRenderer>())
        renderer->material.color = CanActAt(mode, *cell) ? canColor : cannotColor;
}

void BuilderFeedback::UpdateTint() {
    // Give back the colours of tiles no longer drawn tinted (committed ones keep their
    // node and model), then tint what the drawing shows now. Sets keep this linear: a
    // drawing across a large grid has thousands of renderers.
    std::unordered_set<MeshRenderer*> wanted;
    for (auto& [position, model] : placementManager->temporaryRoadobjects)
        if (model)
            for (MeshRenderer* r : model->Node().GetComponentsInChildren<MeshRenderer>())
                wanted.insert(r);
    std::vector<Tinted> kept;
    std::unordered_set<MeshRenderer*> known;
    for (Tinted& t : _tinted) {
        MeshRenderer* r = t.renderer.Get();
        if (!r) continue;
        if (wanted.contains(r)) {
            kept.push_back(t);
            known.insert(r);
        } else {
            r->material.color = t.original;
        }
    }
    for (MeshRenderer* r : wanted) {
        if (known.contains(r)) continue;
        kept.push_back({Ref<MeshRenderer>(r), r->material.color});
        Color c = r->material.color;
        r->material.color = {c.r * previewTint.r, c.g * previewTint.g, c.b * previewTint.b, c.a};
    }
    _tinted = std::move(kept);
}

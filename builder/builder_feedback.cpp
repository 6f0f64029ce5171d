// Hover cell, drawing tint, hint line and messages of the builder.
#include "builder/builder_feedback.h"

#include <algorithm>

#include "engine/i18n/translations.h"
#include "engine/time/frame_clock.h"

// Derives the player's feedback from the builder's state. Every LateUpdate sets the hint line from
// the game manager's mode, clears an expired message, and then, if there is a grid, places the
// hover marker and tints the road being drawn. Refusals travel the other way: Start hands
// ShowMessage to the structure manager and the bulldozer as their callback.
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
    // Many changes of a drag come in one frame: they are noted, and tinted once after them.
    if (placementManager) placementManager->onTemporaryRoadChanged = [this] { _tintStale = true; };
}

void BuilderFeedback::OnDestroy() {
    if (placementManager) placementManager->onTemporaryRoadChanged = nullptr;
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
    return "Pick a tool on the left: road, house, special building or bulldoze";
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

// A new message replaces the old one and restarts the time: with 3 seconds, texts at 10 s and 12 s
// leave the second up until 15 s. Without messageText the panel stays untouched too.
void BuilderFeedback::ShowMessage(const std::string& text) {
    if (!messageText) return;
    messageText->text = text;
    if (messagePanel) messagePanel->SetActive(true);
    _messageUntil = Time::UnscaledTime() + messageSeconds;
}

// Dereferences placementManager unchecked, so callers must have one; LateUpdate tests it before
// the hover code runs. A missing structure manager or bulldozer counts as unable to act.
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
    if (hintText &&
        (!_hintWritten || mode != _hintMode || Translations::Revision() != _hintRevision)) {
        std::string hint =
            Tr(HintFor(mode)) + "   ·   " + Tr("Ctrl+Z undo, Ctrl+Y redo, wheel or pinch to zoom");
        if (hintText->text != hint) hintText->text = hint;
        _hintMode = mode;
        _hintWritten = true;
        _hintRevision = Translations::Revision();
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
    // Stays empty while the pointer is over the interface, which hides the marker there.
    std::optional<Vec3Int> cell;
    if (inputManager && !InputManager::PointerOverInterface()) cell = inputManager->RaycastGround();
    BuilderMode mode = gameManager ? gameManager->mode : BuilderMode::None;
    bool show =
        cell && mode != BuilderMode::None && placementManager->CheckIfPositionInBound(*cell);
    if (hoverCell->ActiveSelf() != show) hoverCell->SetActive(show);
    if (!show) return;
    // Cell centres lie on whole world units: cell (4, 7) puts the marker at (4, 0.03, 7), just
    // above y = 0.
    hoverCell->GetTransform().SetPosition({float(cell->x), 0.03f, float(cell->z)});
    if (auto* renderer = hoverCell->GetComponent<MeshRenderer>())
        renderer->material.color = CanActAt(mode, *cell) ? canColor : cannotColor;
}

void BuilderFeedback::UpdateTint() {
    // Nothing placed, moved, reshaped or removed since the last look: the tint stands.
    if (!_tintStale) return;
    _tintStale = false;
    _shown.clear();
    for (auto& [position, model] : placementManager->temporaryRoadobjects)
        if (StructureModel* tile = model.Get()) _shown.push_back({tile, tile->Model()});
    std::sort(_shown.begin(), _shown.end());

    // Give back the colours of tiles no longer drawn tinted (committed ones keep their node
    // and model), keep those that still show what was tinted, tint what is new.
    _nextTiles.clear();
    _nextTinted.clear();
    auto giveBack = [&](const TintedTile& t) {
        for (size_t k = t.first; k < t.first + t.count; ++k)
            if (MeshRenderer* r = _tinted[k].renderer.Get())
                r->material.color = _tinted[k].original;
    };
    size_t i = 0, j = 0;
    while (i < _tiles.size() || j < _shown.size()) {
        const TintedTile* old = i < _tiles.size() ? &_tiles[i] : nullptr;
        Shown was = old ? Shown{old->tile.Raw(), old->model.Raw()} : Shown{};
        if (j == _shown.size() || (old && was < _shown[j])) {
            giveBack(*old);
            ++i;
        } else if (!old || _shown[j] < was) {
            _toTint.push_back(_shown[j++]);
        } else {
            // The same tile and model, unless one of them is gone and another took its place.
            if (old->tile && old->model) {
                TintedTile kept = *old;
                kept.first = _nextTinted.size();
                _nextTinted.insert(_nextTinted.end(), _tinted.begin() + std::ptrdiff_t(old->first),
                                   _tinted.begin() + std::ptrdiff_t(old->first + old->count));
                _nextTiles.push_back(kept);
            } else {
                giveBack(*old);
                _toTint.push_back(_shown[j]);
            }
            ++i;
            ++j;
        }
    }
    // After every colour is given back: a model that went from one tile to another (the
    // drawing moves and shelves them) is tinted from its own colours, not twice.
    for (const Shown& shown : _toTint) TintTile(shown);
    _toTint.clear();
    std::swap(_tiles, _nextTiles);
    std::swap(_tinted, _nextTinted);
}

void BuilderFeedback::TintTile(const Shown& shown) {
    TintedTile t{Ref<StructureModel>(shown.tile), Ref<SceneNode>(shown.model), _nextTinted.size(),
                 0};
    shown.tile->Node().GetComponentsInChildren<MeshRenderer>(_found);
    for (MeshRenderer* r : _found) {
        _nextTinted.push_back({Ref<MeshRenderer>(r), r->material.color});
        Color c = r->material.color;
        r->material.color = {c.r * previewTint.r, c.g * previewTint.g, c.b * previewTint.b, c.a};
    }
    t.count = _found.size();
    _nextTiles.push_back(t);
}

// What the builder shows the player besides the town: a hover cell under the pointer
// (green where the current mode can act, red where it cannot), the road being drawn tinted
// until it is released, a hint line naming the mode, and refusals on screen for a moment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/bulldozer.h"
#include "builder/game_manager.h"
#include "builder/input_manager.h"
#include "builder/placement_manager.h"
#include "builder/structure_manager.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component.h"
#include "engine/ui/text.h"

class BuilderFeedback : public Component {
    TARVO_COMPONENT("BuilderFeedback")
public:
    Ref<PlacementManager> placementManager;
    Ref<StructureManager> structureManager;
    Ref<Bulldozer> bulldozer;
    Ref<GameManager> gameManager;
    Ref<InputManager> inputManager;
    Ref<SceneNode> hoverCell;     // a flat marker with a MeshRenderer, moved onto the cell
    Ref<Text> hintText;           // the hint line
    Ref<Text> messageText;        // refusals and notices, cleared after messageSeconds
    Ref<SceneNode> messagePanel;  // optional: shown only while there is a message
    Color canColor{0.2f, 0.85f, 0.3f, 1};
    Color cannotColor{0.9f, 0.2f, 0.15f, 1};
    Color previewTint{0.55f, 0.8f, 1.0f, 1};  // multiplies the colours of a drawing's tiles
    float messageSeconds = 3;                 // unscaled

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Shows `text` on the message line for messageSeconds (errors and notices alike).
    void ShowMessage(const std::string& text);
    // What the player reads for a refusal the log names in the rules' own words
    // ("This position is not EMPTY" over a road reads "A road is already here"); English,
    // to be translated.
    const char* PlayerWords(std::string_view refusal, Vec3Int cell) const;
    // The hint of a mode (English, to be translated).
    static const char* HintFor(BuilderMode mode);
    // Whether the mode can act on the cell: road mode on a free cell, house and special
    // where a building may stand, bulldoze on a committed structure.
    bool CanActAt(BuilderMode mode, Vec3Int cell) const;

private:
    struct Tinted {
        Ref<MeshRenderer> renderer;
        Color original;
    };
    // A temporary tile as it was tinted: the model it showed then and its renderers, a run
    // of _tinted.
    struct TintedTile {
        Ref<StructureModel> tile;
        Ref<SceneNode> model;
        size_t first = 0, count = 0;
    };
    struct Shown {
        StructureModel* tile;
        SceneNode* model;
        auto operator<=>(const Shown&) const = default;
    };
    void UpdateHover();
    void UpdateTint();
    void TintTile(const Shown& shown);

    // Sorted by (tile, model) as they were tinted; rebuilt into the second buffers when the
    // registry changes, so that a drawing that stands still costs nothing and one that moves
    // touches only the tiles that came, went or changed model.
    std::vector<TintedTile> _tiles, _nextTiles;
    std::vector<Tinted> _tinted, _nextTinted;
    std::vector<Shown> _shown, _toTint;
    std::vector<MeshRenderer*> _found;
    // The placement manager told of a change of the drawn road since the last tint (a scene
    // may start with one drawn).
    bool _tintStale = true;
    BuilderMode _hintMode = BuilderMode::None;
    bool _hintWritten = false;
    uint64_t _hintRevision = 0;  // the language the hint line was written in
    double _messageUntil = -1;
};

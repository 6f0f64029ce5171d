// What the builder shows the player besides the town: a hover cell under the pointer
// (green where the current mode can act, red where it cannot), the road being drawn tinted
// until it is released, a hint line naming the mode, and refusals on screen for a moment.
#pragma once

#include <cstdint>
#include <optional>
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
    void UpdateHover();
    void UpdateTint();

    std::vector<Tinted> _tinted;
    double _messageUntil = -1;
    std::optional<BuilderMode> _hintMode;  // what the hint line shows now
    uint64_t _hintRevision = 0;
};

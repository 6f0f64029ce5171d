// The builder's grid and the registry of what stands on it: temporary road tiles of
// the road being drawn and committed structures. Speaks for the grid in world terms
// (a Vec3Int (x, y, z) is the cell [x, z]) and clears nature objects from cells that
// get a committed structure.
#pragma once

#include <functional>

#include <array>
#include <cstdint>
#include <string>
#include <memory>
#include <unordered_map>
#include <vector>

#include "builder/cell_type.h"
#include "builder/grid.h"
#include "builder/structure_model.h"
#include "builder/town_data.h"
#include "engine/scene/component.h"
#include "engine/scene/node_template.h"

class PlacementManager : public Component {
    TARVO_COMPONENT("PlacementManager")
public:
    using StructureMap = std::unordered_map<Vec3Int, Ref<StructureModel>, Vec3IntHash>;

    static constexpr int MaxGridSize = 256;  // cells per side
    int width = 0;   // grid columns
    int height = 0;  // grid rows
    // Created when the component starts; the node is expected at the world origin,
    // unturned and unscaled, since structures are placed by local position.
    std::unique_ptr<Grid> placementGrid;
    StructureMap temporaryRoadobjects;  // the road being drawn
    StructureMap structureDictionary;   // committed structures
    // Told whenever the road being drawn changes: a tile placed, moved, reshaped, committed
    // or dropped (the builder's tint of the drawing follows it).
    std::function<void()> onTemporaryRoadChanged;
    // Told after the player's own changes of what is committed: a structure placed, a
    // drawn road committed, a structure removed. Replacing the whole town tells nothing:
    // whoever replaces it knows.
    std::function<void()> onCommitted;
    // Where swapped models go while set (the road drawing keeps them during a drag).
    ModelShelf* modelShelf = nullptr;

    void Reflect(FieldVisitor& v) override;
    void Start() override;
    // Creates the grid if the component has not started yet (a town loaded at start
    // may arrive first).
    void EnsureGrid();

    // Kinds of the neighbours: [0] left, [1] up, [2] right, [3] down; None off the grid.
    std::array<CellType, 4> GetNeighbourTypesFor(Vec3Int position) const;
    bool CheckIfPositionInBound(Vec3Int position) const;
    bool CheckIfPositionIsFree(Vec3Int position) const;
    bool CheckIfPositionIsOfType(Vec3Int position, CellType type) const;

    // A committed structure: the cell takes `type`, nature over it is destroyed.
    void PlaceObjectOnTheMap(Vec3Int position, const NodeTemplate& structureTemplate,
                             CellType type);
    // A temporary road tile of the road being drawn; nature stays until the commit.
    void PlaceTemporaryStructure(Vec3Int position, const NodeTemplate& structureTemplate,
                                 CellType type);
    // A node named after `type` under this node at `position`, showing the template.
    StructureModel* CreateANewStructureModel(Vec3Int position,
                                             const NodeTemplate& structureTemplate, CellType type);
    // Destroys the owners of the colliders on the "Nature" layer over the cell, keeping a
    // copy of each so that ReplaceTown can bring it back where the cell is free again.
    void DestroyNatureAt(Vec3Int position);

    // Neighbours inside the grid of kind `type`, left, right, down, up, each with y = 0.
    std::vector<Vec3Int> GetNeighboursOfTypeFor(Vec3Int position, CellType type) const;
    // The shortest path over Empty and Road cells, goal first, start last, each with
    // y = 0; empty when there is none.
    std::vector<Vec3Int> GetPathBetween(Vec3Int startPosition, Vec3Int endPosition) const;
    // The same into `path`, which keeps its room (a drag asks every frame).
    void GetPathBetween(Vec3Int startPosition, Vec3Int endPosition,
                        std::vector<Vec3Int>& path) const;

    // Destroys every temporary tile and frees its cell.
    void RemoveAllTemporaryStructures();
    // Moves every temporary tile to the committed registry and clears nature under it.
    void AddtemporaryStructuresToStructureDictionary();
    // Tells onTemporaryRoadChanged; for whoever edits temporaryRoadobjects itself.
    void TemporaryRoadChanged();
    // Replaces the model of the structure at the position; nothing when there is none.
    void ModifyStructureModel(Vec3Int position, const NodeTemplate& newModel, Quat rotation);

    // The structure at the position, temporary first, then committed; nullptr when none.
    StructureModel* StructureAt(Vec3Int position) const;
    // Removes the committed structure at the position: its node is destroyed and its
    // cell is Empty again. False when no committed structure stands there.
    bool RemoveStructureAt(Vec3Int position);
    // Replaces the whole town by `town` (checked with ValidateTown): every structure is
    // destroyed, the grid takes the town's size and kinds, roads written in the town's
    // road-list order, and each structure shows its model with its turn. Templates are
    // found by name in the scene. On a fault nothing changes and the text says what.
    // Nature cleared by structures that the town does not have stands again.
    bool ReplaceTown(const TownData& town, std::string* error);

private:
    // A nature object that a structure cleared: a copy of it, where it stood and the cell
    // whose structure cleared it.
    struct ClearedNature {
        std::shared_ptr<NodeTemplate> copy;
        Ref<SceneNode> parent;
        Ref<SceneNode> node;  // the destroyed node until the end of its frame
        std::string name;
        Vec3Int cell;
    };
    void RestoreNature(const TownData& town);

    std::vector<ClearedNature> _clearedNature;
    Grid& Cells() const;
    mutable std::vector<Point> _pathPoints;  // the search's answer, before it becomes positions
    static void AddUnique(StructureMap& map, Vec3Int position, StructureModel* model);
};

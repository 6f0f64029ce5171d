// The builder's placement registry over its grid.
#include "builder/placement_manager.h"

#include <stdexcept>

#include "builder/grid_search.h"
#include "engine/physics/physics.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"

namespace {
// The text doubles as the node name that CreateANewStructureModel gives a structure, and
// ReplaceTown compares that name with the town's kind to decide whether a standing structure can
// stay. Changing a string here changes both sides together; renaming a structure's node elsewhere
// makes the next ReplaceTown rebuild it.
const char* CellTypeName(CellType type) {
    switch (type) {
        case CellType::Empty:
            return "Empty";
        case CellType::Road:
            return "Road";
        case CellType::Structure:
            return "Structure";
        case CellType::SpecialStructure:
            return "SpecialStructure";
        case CellType::None:
            return "None";
    }
    // Reached only when `type` holds a value outside the listed enumerators.
    return "None";
}
}  // namespace

void PlacementManager::Reflect(FieldVisitor& v) {
    // Beyond this a town neither fits a screen nor keeps the path search quick.
    v.Field("width", width, 1, MaxGridSize);
    v.Field("height", height, 1, MaxGridSize);
}

// When ReplaceTown ran first, the grid it built is already there and EnsureGrid leaves it alone,
// so starting late does not wipe a loaded town.
void PlacementManager::Start() {
    EnsureGrid();
}

void PlacementManager::EnsureGrid() {
    if (placementGrid) return;
    // Sizes set in code rather than by a scene file are held to the same bounds.
    if (width < 1 || height < 1 || width > MaxGridSize || height > MaxGridSize)
        throw std::invalid_argument("grid size " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is outside 1 to " +
                                    std::to_string(MaxGridSize));
    placementGrid = std::make_unique<Grid>(width, height);
}

// A failed start (a bad size, no memory) leaves no grid: every use then fails
// as a hook error instead of reading through a null pointer.
Grid& PlacementManager::Cells() const {
    if (!placementGrid)
        throw std::logic_error(Node().Path() + ": the placement grid was not built");
    // A const unique_ptr still hands out a writable Grid, which is why this const method can serve
    // both the queries and the methods that set cells.
    return *placementGrid;
}

std::array<CellType, 4> PlacementManager::GetNeighbourTypesFor(Vec3Int position) const {
    return Cells().GetAllAdjacentCellTypes(position.x, position.z);
}

// Compares with width and height rather than asking the grid, so it also works before the grid
// exists. With width 10 the columns 0 to 9 are inside and 10 is not; y plays no part.
bool PlacementManager::CheckIfPositionInBound(Vec3Int position) const {
    return position.x >= 0 && position.x < width && position.z >= 0 && position.z < height;
}

bool PlacementManager::CheckIfPositionIsFree(Vec3Int position) const {
    return CheckIfPositionIsOfType(position, CellType::Empty);
}

bool PlacementManager::CheckIfPositionIsOfType(Vec3Int position, CellType type) const {
    return Cells()(position.x, position.z) == type;
}

// emplace never overwrites: on a duplicate key the structure registered first stays in the map and
// the call throws. The key is the whole position, y included, so (2, 0, 3) and (2, 1, 3) count as
// different entries.
void PlacementManager::AddUnique(StructureMap& map, Vec3Int position, StructureModel* model) {
    if (!map.emplace(position, Ref<StructureModel>(model)).second)
        throw std::invalid_argument("a structure is already registered at " + position.ToString());
}

// The callback comes last, so a listener already finds the cell's kind, the registry entry and the
// cleared nature in place.
void PlacementManager::PlaceObjectOnTheMap(Vec3Int position, const NodeTemplate& structureTemplate,
                                           CellType type) {
    Cells().Set(position.x, position.z, type);
    StructureModel* model = CreateANewStructureModel(position, structureTemplate, type);
    AddUnique(structureDictionary, position, model);
    DestroyNatureAt(position);
    if (onCommitted) onCommitted();
}

void PlacementManager::PlaceTemporaryStructure(Vec3Int position,
                                               const NodeTemplate& structureTemplate,
                                               CellType type) {
    // The grid takes the kind at once, not at the commit, so neighbour and path queries made
    // during the drawing already see this tile.
    Cells().Set(position.x, position.z, type);
    StructureModel* model = CreateANewStructureModel(position, structureTemplate, type);
    AddUnique(temporaryRoadobjects, position, model);
    TemporaryRoadChanged();
}

void PlacementManager::TemporaryRoadChanged() {
    if (onTemporaryRoadChanged) onTemporaryRoadChanged();
}

StructureModel* PlacementManager::CreateANewStructureModel(Vec3Int position,
                                                           const NodeTemplate& structureTemplate,
                                                           CellType type) {
    SceneNode* structure = Node().GetScene()->CreateNode(CellTypeName(type));
    structure->GetTransform().SetParent(&GetTransform(), true);
    // Set after the parenting, because a local position is measured from the parent; the cell [x,
    // z] thus lies x and z units from this node.
    structure->GetTransform().SetLocalPosition(position.ToVec3());
    auto* model = structure->AddComponent<StructureModel>();
    model->CreateModel(structureTemplate);
    return model;
}

void PlacementManager::DestroyNatureAt(Vec3Int position) {
    // The box centre sits half a unit above the position: for (3, 0, 5) it is (3, 0.5, 5). The
    // cast then runs one unit along this node's up direction.
    Vec3 center{float(position.x), float(position.y) + 0.5f, float(position.z)};
    auto hits = Physics::BoxCastAll(center, {0.5f, 0.5f, 0.5f}, GetTransform().Up(), Quat{}, 1.0f,
                                    Layers::GetMask({"Nature"}));
    Scene& scene = *Node().GetScene();
    for (const RaycastHit& hit : hits) {
        if (!hit.node || !hit.node->Alive()) continue;
        // A node destroyed earlier in this frame is still in the physics scene: keep one copy.
        bool kept = false;
        for (const ClearedNature& c : _clearedNature) kept = kept || c.node.Get() == hit.node;
        if (!kept) {
            // Copy, parent and name are taken while the node is still alive, before the Destroy
            // below. The cell is stored with y = 0, since RestoreNature looks only at x and z.
            Transform* parent = hit.node->GetTransform().Parent();
            _clearedNature.push_back({NodeTemplate::FromNode(*hit.node, hit.node->name),
                                      Ref<SceneNode>(parent ? &parent->Node() : nullptr),
                                      Ref<SceneNode>(hit.node),
                                      hit.node->name,
                                      {position.x, 0, position.z}});
        }
        scene.Destroy(hit.node);
    }
}

void PlacementManager::RestoreNature(const TownData& town) {
    Scene& scene = *Node().GetScene();
    // A cell outside the new town counts as not built, so nature cleared on a larger grid comes
    // back when the town shrinks.
    auto built = [&](int x, int z) {
        return x >= 0 && z >= 0 && x < town.width && z < town.height &&
               town.At(x, z) != CellType::Empty;
    };
    // Cells of restored objects are gathered first and their neighbours handled after the loop,
    // because DestroyNatureAt appends to _clearedNature and that could invalidate `it`. An object
    // cleared again this way is stored under the built neighbour's cell and waits for that cell to
    // become free.
    std::vector<Vec3Int> around;
    for (auto it = _clearedNature.begin(); it != _clearedNature.end();) {
        if (built(it->cell.x, it->cell.z)) {
            ++it;
            continue;
        }
        Transform* parent = it->parent ? &it->parent->GetTransform() : nullptr;
        SceneNode* back = scene.Instantiate(*it->copy, parent);
        back->name = it->name;
        around.push_back(it->cell);
        it = _clearedNature.erase(it);
    }
    // A restored object may reach over a neighbouring cell that is built in this town.
    for (Vec3Int c : around)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx != 0 || dz != 0) && built(c.x + dx, c.z + dz))
                    DestroyNatureAt({c.x + dx, 0, c.z + dz});
}

std::vector<Vec3Int> PlacementManager::GetNeighboursOfTypeFor(Vec3Int position,
                                                              CellType type) const {
    std::vector<Vec3Int> out;
    for (Point p : Cells().GetAdjacentCellsOfType(position.x, position.z, type))
        out.push_back({p.X, 0, p.Y});
    return out;
}

std::vector<Vec3Int> PlacementManager::GetPathBetween(Vec3Int startPosition,
                                                      Vec3Int endPosition) const {
    std::vector<Vec3Int> out;
    GetPathBetween(startPosition, endPosition, out);
    return out;
}

void PlacementManager::GetPathBetween(Vec3Int startPosition, Vec3Int endPosition,
                                      std::vector<Vec3Int>& path) const {
    // The search writes to the shared member buffer, which keeps its room between calls, so two
    // calls on the same manager must not overlap. Its order, goal first, is carried over
    // unchanged.
    GridSearch::AStarSearch(Cells(), Point(startPosition.x, startPosition.z),
                            Point(endPosition.x, endPosition.z), false, _pathPoints);
    path.clear();
    for (Point p : _pathPoints) path.push_back({p.X, 0, p.Y});
}

void PlacementManager::RemoveAllTemporaryStructures() {
    // Leaving early also keeps listeners from being told of a change when nothing was being drawn.
    if (temporaryRoadobjects.empty()) return;
    Scene& scene = *Node().GetScene();
    for (auto& [position, model] : temporaryRoadobjects) {
        Vec3 world = model->GetTransform().Position();
        // The cell is worked out from the tile's world position, not from its map key; rounding
        // absorbs small float errors, so 3.9999 gives cell 4.
        Cells().Set(RoundToInt(world.x), RoundToInt(world.z), CellType::Empty);
        scene.Destroy(&model->Node());
    }
    temporaryRoadobjects.clear();
    TemporaryRoadChanged();
}

// The nodes themselves are kept: only the references change registry, and the grid already has the
// kinds from PlaceTemporaryStructure. Nature goes only now, so a road dropped before its commit
// has nothing to bring back.
void PlacementManager::AddtemporaryStructuresToStructureDictionary() {
    bool any = !temporaryRoadobjects.empty();
    for (auto& [position, model] : temporaryRoadobjects) {
        AddUnique(structureDictionary, position, model.Get());
        DestroyNatureAt(position);
    }
    // Cleared before the callbacks, so listeners see the drawing empty and the tiles already
    // committed.
    temporaryRoadobjects.clear();
    if (!any) return;
    TemporaryRoadChanged();
    if (onCommitted) onCommitted();
}

void PlacementManager::ModifyStructureModel(Vec3Int position, const NodeTemplate& newModel,
                                            Quat rotation) {
    // A temporary tile hides a committed structure at the same position, the same precedence as in
    // StructureAt. Only the temporary case notifies; reshaping a committed structure does not call
    // onCommitted.
    if (auto it = temporaryRoadobjects.find(position); it != temporaryRoadobjects.end()) {
        it->second->SwapModel(newModel, rotation, modelShelf);
        TemporaryRoadChanged();
    } else if (auto jt = structureDictionary.find(position); jt != structureDictionary.end())
        jt->second->SwapModel(newModel, rotation, modelShelf);
}

StructureModel* PlacementManager::StructureAt(Vec3Int position) const {
    if (auto it = temporaryRoadobjects.find(position); it != temporaryRoadobjects.end())
        return it->second.Get();
    if (auto it = structureDictionary.find(position); it != structureDictionary.end())
        return it->second.Get();
    return nullptr;
}

bool PlacementManager::RemoveStructureAt(Vec3Int position) {
    // The key with y = 0 is tried first, then the position as given: (4, 2, 7) looks up (4, 0, 7),
    // then (4, 2, 7).
    Vec3Int key{position.x, 0, position.z};
    auto it = structureDictionary.find(key);
    if (it == structureDictionary.end()) it = structureDictionary.find(position);
    if (it == structureDictionary.end()) return false;
    if (it->second) Node().GetScene()->Destroy(&it->second->Node());
    structureDictionary.erase(it);
    Cells().Set(position.x, position.z, CellType::Empty);
    if (onCommitted) onCommitted();
    return true;
}

bool PlacementManager::ReplaceTown(const TownData& town, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    if (std::string fault = ValidateTown(town); !fault.empty()) return fail(fault);
    Scene& scene = *Node().GetScene();
    // Every template first, so that a town naming an unknown one changes nothing.
    std::vector<std::shared_ptr<const NodeTemplate>> models;
    // Filled in step with town.structures, so models[i] belongs to structures[i] in the building
    // loop below.
    for (const TownStructure& s : town.structures) {
        auto found = scene.FindTemplate(s.model);
        if (!found) return fail("the model '" + s.model + "' is not a template of this scene");
        models.push_back(std::move(found));
    }
    bool drawing = !temporaryRoadobjects.empty();
    // The cells of these tiles need no reset, since the whole grid is replaced further down.
    for (auto& [position, model] : temporaryRoadobjects)
        if (model) scene.Destroy(&model->Node());
    temporaryRoadobjects.clear();
    if (drawing) TemporaryRoadChanged();
    // Structures that already stand as the town has them stay (an undo changes a few cells
    // of a large town); every other one goes.
    bool sameSize = town.width == width && town.height == height;
    // Holds pointers into town.structures, valid because `town` is not modified during the call.
    std::unordered_map<Vec3Int, const TownStructure*, Vec3IntHash> wanted;
    for (const TownStructure& s : town.structures) wanted[{s.x, 0, s.z}] = &s;
    for (auto it = structureDictionary.begin(); it != structureDictionary.end();) {
        StructureModel* model = it->second.Get();
        // With a different grid size nothing matches, so every structure is rebuilt. Otherwise one
        // stays only if position, kind, model name and turn all agree: a road turned 90 where the
        // town wants 180 is destroyed and made anew.
        auto w = sameSize ? wanted.find(it->first) : wanted.end();
        bool keep =
            model && w != wanted.end() && model->Node().name == CellTypeName(w->second->kind) &&
            model->ModelName() == w->second->model && model->TurnDegrees() == w->second->turn;
        if (keep) {
            ++it;
            continue;
        }
        if (model) scene.Destroy(&model->Node());
        it = structureDictionary.erase(it);
    }

    width = town.width;
    height = town.height;
    placementGrid = std::make_unique<Grid>(width, height);
    // Roads in list order keep the road list as it was; the other kinds do not touch it.
    for (Point p : town.roads) placementGrid->Set(p.X, p.Y, CellType::Road);
    for (int z = 0; z < height; ++z)
        for (int x = 0; x < width; ++x)
            if (CellType c = town.At(x, z); c != CellType::Empty && c != CellType::Road)
                placementGrid->Set(x, z, c);
    for (size_t i = 0; i < town.structures.size(); ++i) {
        const TownStructure& s = town.structures[i];
        Vec3Int position{s.x, 0, s.z};
        // Entries still registered are those kept above, so only the missing structures are
        // created.
        if (structureDictionary.contains(position)) continue;
        StructureModel* model = CreateANewStructureModel(position, *models[i], s.kind);
        if (s.turn != 0 && model->Model()) {
            Transform& t = model->Model()->GetTransform();
            t.SetLocalPosition({0, model->yHeight, 0});
            t.SetLocalRotation(Quat::Euler(0, float(s.turn), 0));
        }
        AddUnique(structureDictionary, position, model);
        DestroyNatureAt(position);
    }
    // Runs last, when the new structures have cleared their cells: what they cleared is among the
    // stored copies too, and stays stored because those cells are built.
    RestoreNature(town);
    return true;
}

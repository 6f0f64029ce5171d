// The builder's placement registry over its grid.
#include "builder/placement_manager.h"

#include <stdexcept>

#include "builder/grid_search.h"
#include "engine/physics/physics.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"

namespace {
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
    return "None";
}
}  // namespace

void PlacementManager::Reflect(FieldVisitor& v) {
    // Beyond this a town neither fits a screen nor keeps the path search quick.
    v.Field("width", width, 1, MaxGridSize);
    v.Field("height", height, 1, MaxGridSize);
}

void PlacementManager::Start() {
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
    if (!placementGrid) throw std::logic_error(Node().Path() + ": the placement grid was not built");
    return *placementGrid;
}

std::array<CellType, 4> PlacementManager::GetNeighbourTypesFor(Vec3Int position) const {
    return Cells().GetAllAdjacentCellTypes(position.x, position.z);
}

bool PlacementManager::CheckIfPositionInBound(Vec3Int position) const {
    return position.x >= 0 && position.x < width && position.z >= 0 && position.z < height;
}

bool PlacementManager::CheckIfPositionIsFree(Vec3Int position) const {
    return CheckIfPositionIsOfType(position, CellType::Empty);
}

bool PlacementManager::CheckIfPositionIsOfType(Vec3Int position, CellType type) const {
    return Cells()(position.x, position.z) == type;
}

void PlacementManager::AddUnique(StructureMap& map, Vec3Int position, StructureModel* model) {
    if (!map.emplace(position, Ref<StructureModel>(model)).second)
        throw std::invalid_argument("a structure is already registered at " + position.ToString());
}

void PlacementManager::PlaceObjectOnTheMap(Vec3Int position, const NodeTemplate& structureTemplate,
                                           CellType type) {
    Cells().Set(position.x, position.z, type);
    StructureModel* model = CreateANewStructureModel(position, structureTemplate, type);
    AddUnique(structureDictionary, position, model);
    DestroyNatureAt(position);
}

void PlacementManager::PlaceTemporaryStructure(Vec3Int position,
                                               const NodeTemplate& structureTemplate,
                                               CellType type) {
    Cells().Set(position.x, position.z, type);
    StructureModel* model = CreateANewStructureModel(position, structureTemplate, type);
    AddUnique(temporaryRoadobjects, position, model);
}

StructureModel* PlacementManager::CreateANewStructureModel(Vec3Int position,
                                                           const NodeTemplate& structureTemplate,
                                                           CellType type) {
    SceneNode* structure = Node().GetScene()->CreateNode(CellTypeName(type));
    structure->GetTransform().SetParent(&GetTransform(), true);
    structure->GetTransform().SetLocalPosition(position.ToVec3());
    auto* model = structure->AddComponent<StructureModel>();
    model->CreateModel(structureTemplate);
    return model;
}

void PlacementManager::DestroyNatureAt(Vec3Int position) {
    Vec3 center{float(position.x), float(position.y) + 0.5f, float(position.z)};
    auto hits = Physics::BoxCastAll(center, {0.5f, 0.5f, 0.5f}, GetTransform().Up(), Quat{}, 1.0f,
                                    Layers::GetMask({"Nature"}));
    Scene& scene = *Node().GetScene();
    for (const RaycastHit& hit : hits) scene.Destroy(hit.node);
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
    for (Point p : GridSearch::AStarSearch(Cells(), Point(startPosition.x, startPosition.z),
                                           Point(endPosition.x, endPosition.z), false))
        out.push_back({p.X, 0, p.Y});
    return out;
}

void PlacementManager::RemoveAllTemporaryStructures() {
    Scene& scene = *Node().GetScene();
    for (auto& [position, model] : temporaryRoadobjects) {
        Vec3 world = model->GetTransform().Position();
        Cells().Set(RoundToInt(world.x), RoundToInt(world.z), CellType::Empty);
        scene.Destroy(&model->Node());
    }
    temporaryRoadobjects.clear();
}

void PlacementManager::AddtemporaryStructuresToStructureDictionary() {
    for (auto& [position, model] : temporaryRoadobjects) {
        AddUnique(structureDictionary, position, model.Get());
        DestroyNatureAt(position);
    }
    temporaryRoadobjects.clear();
}

void PlacementManager::ModifyStructureModel(Vec3Int position, const NodeTemplate& newModel,
                                            Quat rotation) {
    if (auto it = temporaryRoadobjects.find(position); it != temporaryRoadobjects.end())
        it->second->SwapModel(newModel, rotation);
    else if (auto jt = structureDictionary.find(position); jt != structureDictionary.end())
        jt->second->SwapModel(newModel, rotation);
}

// Cutting a model's part into parts of its own before it is uploaded: by cells of a grid (a
// street mesh spread over a city, so that a view draws only the cells it shows) and by the way
// the triangles face (so that a view draws only the faces it sees from the front).
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "engine/render/model.h"

namespace MeshCuts {

// The triangles of `part` whose centres fall into each square of `cell` units (along x and z
// of the part's space), as parts of their own with the vertices they use copied, by square.
std::map<std::pair<int, int>, ModelPart> IntoCells(const ModelPart& part, float cell);

// The triangles of `part` by the way they face: the six axis directions (a flat-shaded
// building's walls, roofs and windows) and the rest, and each direction into layers of planes
// lying close together (a wall and the windows on it, apart from the inner side of a parapet
// facing the same way). A view sees a layer only from in front of it, so it sees at most
// three directions' outer layers. Layers too small to pay for a draw of their own stay with
// the rest. Every triangle of `part` is in one of them, its corners in their order.
struct Facing {
    Vec3 normal{0, 0, 0};  // the layer's direction; 0 for the rest
    ModelPart part;
};
std::vector<Facing> ByFacing(const ModelPart& part);

}  // namespace MeshCuts

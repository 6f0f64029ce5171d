// The outline effect: four offset copies of the graphic mesh behind it.
#include "engine/ui/outline.h"

#include "engine/scene/scene_node.h"

// Rebuilds the mesh as four tinted copies shifted to the diagonal corners, followed by the
// unchanged original. The original comes last so that its triangles follow the copies in index
// order.
void Outline::ModifyMesh(UIMesh& mesh) {
    UIMesh original = mesh;
    mesh.Clear();
    const Vec2 offsets[4] = {{effectDistance.x, effectDistance.y},
                             {effectDistance.x, -effectDistance.y},
                             {-effectDistance.x, effectDistance.y},
                             {-effectDistance.x, -effectDistance.y}};
    for (const Vec2& d : offsets) {
        // Indices must be moved past the vertices already added: with a four-vertex quad, index 2
        // becomes 6 in the second copy.
        uint32_t base = uint32_t(mesh.vertices.size());
        for (const UIVertex& v : original.vertices) {
            Color c = effectColor;
            if (useGraphicAlpha) c.a *= v.color.a;
            mesh.vertices.push_back(
                {{v.position.x + d.x, v.position.y + d.y, v.position.z}, c, v.uv});
        }
        for (uint32_t i : original.indices) mesh.indices.push_back(base + i);
    }
    uint32_t base = uint32_t(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), original.vertices.begin(), original.vertices.end());
    for (uint32_t i : original.indices) mesh.indices.push_back(base + i);
}

void Outline::MarkGraphicDirty() {
    // Toggling the effect leaves the graphic's own fields untouched, so its vertex hint is set
    // here.
    if (Graphic* g = Node().GetComponent<Graphic>()) g->SetVerticesDirty();
}

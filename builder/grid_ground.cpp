// Ground sized to the grid.
#include "builder/grid_ground.h"

// Centres and scales the ground to the grid, again only when the grid's size changes.
void GridGround::Reflect(FieldVisitor& v) {
    v.Field("placementManager", placementManager);
    v.Field("margin", margin);
}

void GridGround::Fit() {
    const PlacementManager* grid = placementManager.Get();
    if (!grid || (grid->width == _width && grid->height == _height)) return;
    _width = grid->width;
    _height = grid->height;
    Transform& t = GetTransform();
    t.SetPosition({(float(_width) - 1) / 2, t.Position().y, (float(_height) - 1) / 2});
    Vec3 scale = t.LocalScale();
    // Twenty cells with a margin of 5 span 30 units, giving the 10-unit plane scale 3.
    t.SetLocalScale(
        {(float(_width) + 2 * margin) / 10, scale.y, (float(_height) + 2 * margin) / 10});
}

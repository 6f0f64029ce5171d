// The static colliders' grid over the ground plane: built in one counting pass, walked cell by
// cell along a segment.
#include "engine/physics/static_grid.h"

#include "engine/physics/physics_world_impl.h"

namespace PhysicsDetail {
namespace {

// Bounds and cells are widened by this much (world units), so that float rounding in the
// walk never loses a box an exact test would meet.
constexpr btScalar Pad = btScalar(1e-3);
// Along either side at most this many cells, whatever the spread of the colliders.
constexpr int MostCellsAlong = 128;

bool Finite(const btVector3& v) {
    return std::fabs(v.x()) < BT_LARGE_FLOAT && std::fabs(v.z()) < BT_LARGE_FLOAT;
}

}  // namespace

// Truncation is the floor here: values below the grid are sent to its first cell first.
int StaticGrid::CellX(btScalar x) const {
    btScalar c = (x - _x0) * _perX;
    return c <= 0 ? 0 : c >= btScalar(_nx - 1) ? _nx - 1 : int(c);
}

int StaticGrid::CellZ(btScalar z) const {
    btScalar c = (z - _z0) * _perZ;
    return c <= 0 ? 0 : c >= btScalar(_nz - 1) ? _nz - 1 : int(c);
}

void StaticGrid::Clear() {
    for (Item& it : _items)
        if (it.entry) it.entry->gridSlot = -1;
    _items.clear();
    _wide.clear();
    _cellStart.clear();
    _cellItems.clear();
    _nx = _nz = 0;
}

void StaticGrid::Build(const std::vector<ColliderEntry*>& entries) {
    Clear();
    const btVector3 pad(Pad, Pad, Pad);
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    size_t laid = 0;
    for (ColliderEntry* e : entries) {
        const btBroadphaseProxy& proxy = *e->object->getBroadphaseHandle();
        Item it{proxy.m_aabbMin - pad, proxy.m_aabbMax + pad, e, 0, false};
        // Bounds that are not finite (an object the library gave up on) would spread the
        // cells over nothing: such items are tested by every query.
        it.wide = !Finite(it.lo) || !Finite(it.hi);
        if (!it.wide) {
            lo.setMin(it.lo);
            hi.setMax(it.hi);
            ++laid;
        }
        e->gridSlot = int(_items.size());
        _items.push_back(it);
    }
    if (laid == 0) {
        for (uint32_t i = 0; i < _items.size(); ++i) _wide.push_back(i);
        return;
    }
    btScalar width = std::max(hi.x() - lo.x(), Pad), depth = std::max(hi.z() - lo.z(), Pad);
    // About four cells an item, square ones where the spread allows.
    btScalar side = std::sqrt(width * depth / btScalar(4 * laid));
    _nx = std::clamp(int(std::ceil(width / side)), 1, MostCellsAlong);
    _nz = std::clamp(int(std::ceil(depth / side)), 1, MostCellsAlong);
    _cellX = width / btScalar(_nx);
    _cellZ = depth / btScalar(_nz);
    _perX = 1 / _cellX;
    _perZ = 1 / _cellZ;
    _x0 = lo.x();
    _z0 = lo.z();

    // Counting sort: the cells' sizes, their starts, then the items into place.
    _cellStart.assign(size_t(_nx) * size_t(_nz) + 1, 0);
    for (uint32_t i = 0; i < _items.size(); ++i) {
        Item& it = _items[i];
        int x0 = CellX(it.lo.x()), x1 = CellX(it.hi.x());
        int z0 = CellZ(it.lo.z()), z1 = CellZ(it.hi.z());
        if (!it.wide && (x1 - x0 + 1) * (z1 - z0 + 1) > WideCells) it.wide = true;
        if (it.wide) {
            _wide.push_back(i);
            continue;
        }
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) ++_cellStart[size_t(z * _nx + x) + 1];
    }
    for (size_t c = 1; c < _cellStart.size(); ++c) _cellStart[c] += _cellStart[c - 1];
    _cellItems.assign(_cellStart.back(), 0);
    _cellFill.assign(_cellStart.begin(), _cellStart.end() - 1);
    for (uint32_t i = 0; i < _items.size(); ++i) {
        const Item& it = _items[i];
        if (it.wide) continue;
        int x0 = CellX(it.lo.x()), x1 = CellX(it.hi.x());
        int z0 = CellZ(it.lo.z()), z1 = CellZ(it.hi.z());
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) _cellItems[_cellFill[size_t(z * _nx + x)]++] = i;
    }
}

void StaticGrid::Drop(int slot) {
    if (slot >= 0 && size_t(slot) < _items.size()) _items[size_t(slot)].entry = nullptr;
}

bool StaticGrid::Move(int slot, const btVector3& lo, const btVector3& hi) {
    if (slot < 0 || size_t(slot) >= _items.size()) return false;
    Item& it = _items[size_t(slot)];
    const btVector3 pad(Pad, Pad, Pad);
    btVector3 newLo = lo - pad, newHi = hi + pad;
    if (!Finite(newLo) || !Finite(newHi)) return false;
    if (!it.wide && (CellX(newLo.x()) != CellX(it.lo.x()) || CellX(newHi.x()) != CellX(it.hi.x()) ||
                     CellZ(newLo.z()) != CellZ(it.lo.z()) || CellZ(newHi.z()) != CellZ(it.hi.z())))
        return false;
    it.lo = newLo;
    it.hi = newHi;
    return true;
}

void StaticGrid::Look(uint32_t index, const SegmentProbe& probe, std::vector<ColliderEntry*>& out) {
    Item& it = _items[index];
    if (it.seen == _stamp) return;
    it.seen = _stamp;
    if (it.entry && probe.Crosses(it.lo, it.hi)) out.push_back(it.entry);
}

void StaticGrid::NextStamp() {
    if (++_stamp == 0) {
        for (Item& it : _items) it.seen = 0;
        _stamp = 1;
    }
}

void StaticGrid::Box(const btVector3& lo, const btVector3& hi, std::vector<ColliderEntry*>& out) {
    NextStamp();
    auto look = [&](uint32_t index) {
        Item& it = _items[index];
        if (it.seen == _stamp) return;
        it.seen = _stamp;
        if (it.entry && TestAabbAgainstAabb2(lo, hi, it.lo, it.hi)) out.push_back(it.entry);
    };
    for (uint32_t i : _wide) look(i);
    if (_nx == 0) return;
    if (hi.x() < _x0 - Pad || hi.z() < _z0 - Pad || lo.x() > _x0 + _cellX * btScalar(_nx) + Pad ||
        lo.z() > _z0 + _cellZ * btScalar(_nz) + Pad)
        return;
    int cx0 = CellX(lo.x() - Pad), cx1 = CellX(hi.x() + Pad);
    int cz0 = CellZ(lo.z() - Pad), cz1 = CellZ(hi.z() + Pad);
    for (int z = cz0; z <= cz1; ++z)
        for (int x = cx0; x <= cx1; ++x) {
            size_t c = size_t(z * _nx + x);
            for (uint32_t k = _cellStart[c]; k < _cellStart[c + 1]; ++k) look(_cellItems[k]);
        }
}

void StaticGrid::Segment(const SegmentProbe& probe, std::vector<ColliderEntry*>& out) {
    NextStamp();
    for (uint32_t i : _wide) Look(i, probe, out);
    if (_nx == 0) return;

    // The part of the segment over the grid, then the cells its shadow on the ground spans.
    const btVector3 gridLo(_x0 - Pad, 0, _z0 - Pad);
    const btVector3 gridHi(_x0 + _cellX * btScalar(_nx) + Pad, 0,
                           _z0 + _cellZ * btScalar(_nz) + Pad);
    if (!probe.Crosses(gridLo, gridHi, 0, 0) || !probe.Crosses(gridLo, gridHi, 2, 2)) return;
    const btVector3& a = probe.a;
    const btVector3 b = a + probe.d;
    int cx0 = CellX(std::min(a.x(), b.x()) - Pad), cx1 = CellX(std::max(a.x(), b.x()) + Pad);
    int cz0 = CellZ(std::min(a.z(), b.z()) - Pad), cz1 = CellZ(std::max(a.z(), b.z()) + Pad);
    bool several = cx1 > cx0 || cz1 > cz0;
    // The segment's shadow: x and z together, so that it is over a cell at one time.
    SegmentProbe ground = probe;
    ground.a.setY(0);
    ground.flat[1] = true;
    for (int z = cz0; z <= cz1; ++z)
        for (int x = cx0; x <= cx1; ++x) {
            // A slanted segment's span holds cells it passes beside.
            if (several) {
                btVector3 lo(_x0 + _cellX * btScalar(x) - Pad, 0, _z0 + _cellZ * btScalar(z) - Pad);
                btVector3 hi = lo + btVector3(_cellX + 2 * Pad, 0, _cellZ + 2 * Pad);
                if (!ground.Crosses(lo, hi)) continue;
            }
            size_t c = size_t(z * _nx + x);
            for (uint32_t k = _cellStart[c]; k < _cellStart[c + 1]; ++k)
                Look(_cellItems[k], probe, out);
        }
}

}  // namespace PhysicsDetail

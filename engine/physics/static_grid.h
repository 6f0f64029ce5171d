// The physics world's static colliders laid out on a grid over the ground plane, for the
// segment and ray queries: a long segment across a sparse city crosses a handful of cells
// and fewer boxes, where the library's tree of bounds walks branch after branch for each one.
// The grid only narrows the candidates; the exact shape tests still decide. Inside
// engine/physics only.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace PhysicsDetail {
struct ColliderEntry;

// One segment, from `a` to `a + d`, made ready for many bounds tests.
struct SegmentProbe {
    btVector3 a, d, inv;
    bool flat[3];  // the segment does not move along that axis

    SegmentProbe(const btVector3& from, const btVector3& to) : a(from), d(to - from) {
        for (int i = 0; i < 3; ++i) {
            flat[i] = std::fabs(d[i]) < btScalar(1e-12);
            inv[i] = flat[i] ? 0 : 1 / d[i];
        }
    }
    // Whether the segment meets the box from `lo` to `hi` (faces included) on the axes from
    // `first` to `last`.
    bool Crosses(const btVector3& lo, const btVector3& hi, int first = 0, int last = 2) const {
        btScalar t0 = 0, t1 = 1;
        for (int i = first; i <= last; ++i) {
            if (flat[i]) {
                if (a[i] < lo[i] || a[i] > hi[i]) return false;
                continue;
            }
            btScalar ta = (lo[i] - a[i]) * inv[i], tb = (hi[i] - a[i]) * inv[i];
            t0 = std::max(t0, std::min(ta, tb));
            t1 = std::min(t1, std::max(ta, tb));
        }
        return t0 <= t1;
    }
};

class StaticGrid {
public:
    // Lays out the entries by their world bounds (their objects' broadphase bounds); each
    // entry's gridSlot becomes its place here. Allocates only to grow past its largest use.
    void Build(const std::vector<ColliderEntry*>& entries);
    void Clear();
    // Takes one entry out (it moved away, was rebuilt or is going away); its slot is not
    // reused until the next build.
    void Drop(int slot);
    // The entry in `slot` moved to the bounds from `lo` to `hi`: kept in place when they cover
    // the same cells (false when the entry must be taken out instead).
    bool Move(int slot, const btVector3& lo, const btVector3& hi);
    // Entries laid out at the last build, dropped ones included.
    size_t Size() const { return _items.size(); }

    // Appends every entry still laid out whose bounds the segment crosses, each once, in no
    // particular order.
    void Segment(const SegmentProbe& probe, std::vector<ColliderEntry*>& out);
    // Appends every entry still laid out whose bounds meet the box from `lo` to `hi`, each once,
    // in no particular order.
    void Box(const btVector3& lo, const btVector3& hi, std::vector<ColliderEntry*>& out);

private:
    struct Item {
        btVector3 lo, hi;
        ColliderEntry* entry;  // nullptr once dropped
        uint32_t seen;         // the last query that looked at it
        bool wide;
    };
    // Items covering more cells than this are tested by every query instead.
    static constexpr int WideCells = 64;

    int CellX(btScalar x) const;
    int CellZ(btScalar z) const;
    void Look(uint32_t index, const SegmentProbe& probe, std::vector<ColliderEntry*>& out);
    // A new query: no item seen yet.
    void NextStamp();

    std::vector<Item> _items;
    std::vector<uint32_t>
        _cellStart;  // per cell the first of its items in _cellItems, then the end
    std::vector<uint32_t> _cellItems;
    std::vector<uint32_t> _wide;
    std::vector<uint32_t> _cellFill;  // build scratch: per cell the next free place
    btScalar _x0 = 0, _z0 = 0;        // the grid's corner with the least x and z
    btScalar _cellX = 1, _cellZ = 1;  // world units per cell
    btScalar _perX = 1, _perZ = 1;    // cells per world unit
    int _nx = 0, _nz = 0;             // cells along x and z
    uint32_t _stamp = 0;
};

}  // namespace PhysicsDetail

// A list of grid points in the order they were added, where taking out a cell's first entry
// costs the same however long the list is: the grid's road and special-structure lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "builder/point.h"

// Entries sit in slots in the order they came; each cell chains its own slots, oldest
// first, so its first entry is found at once. A removed entry leaves a hole that the next
// read of the whole list closes; holes at the end (the latest entries, such as the tiles of
// a road being drawn) are dropped at once. The slots keep their room, so a list that shrinks
// and grows again within its largest size allocates nothing.
class CellOrderList {
public:
    // `cells`: the number of cell indices the owner uses.
    explicit CellOrderList(size_t cells);

    // Appends `p` as the latest entry of cell `cell`.
    void Append(size_t cell, Point p);
    // Removes the cell's earliest entry; false when it has none.
    bool RemoveFirst(size_t cell);
    // The entries in the order they were appended.
    const std::vector<Point>& Points() const;
    size_t Size() const { return _slots.size() - _holes; }

private:
    static constexpr uint32_t NoSlot = UINT32_MAX;

    void CloseHoles() const;
    void Chain(size_t cell, uint32_t slot) const;

    // Mutable: reading the list closes the holes, which changes no entry nor its order.
    mutable std::vector<Point> _slots;
    mutable std::vector<uint32_t> _slotCell;  // the cell of each slot; NoSlot for a hole
    mutable std::vector<uint32_t> _slotNext;  // the next slot of the same cell
    mutable std::vector<uint32_t> _first;     // per cell: its earliest slot
    mutable std::vector<uint32_t> _last;      // per cell: its latest slot
    mutable size_t _holes = 0;
};

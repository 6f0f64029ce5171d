// Grid point lists in order, with removal of a cell's first entry in constant time.
#include "builder/cell_order_list.h"

CellOrderList::CellOrderList(size_t cells) : _first(cells, NoSlot), _last(cells, NoSlot) {}

void CellOrderList::Chain(size_t cell, uint32_t slot) const {
    _slotNext[slot] = NoSlot;
    if (_first[cell] == NoSlot)
        _first[cell] = slot;
    else
        _slotNext[_last[cell]] = slot;
    _last[cell] = slot;
}

void CellOrderList::Append(size_t cell, Point p) {
    const auto slot = uint32_t(_slots.size());
    _slots.push_back(p);
    _slotCell.push_back(uint32_t(cell));
    _slotNext.push_back(NoSlot);
    Chain(cell, slot);
}

bool CellOrderList::RemoveFirst(size_t cell) {
    const uint32_t slot = _first[cell];
    if (slot == NoSlot) return false;
    _first[cell] = _slotNext[slot];
    if (_first[cell] == NoSlot) _last[cell] = NoSlot;
    _slotCell[slot] = NoSlot;
    ++_holes;
    // Only a cell's first slot is ever removed, so no chain leads into a hole and the holes
    // at the end can go at once.
    while (!_slotCell.empty() && _slotCell.back() == NoSlot) {
        _slots.pop_back();
        _slotCell.pop_back();
        _slotNext.pop_back();
        --_holes;
    }
    return true;
}

void CellOrderList::CloseHoles() const {
    size_t kept = 0;
    for (size_t i = 0; i < _slots.size(); ++i) {
        if (_slotCell[i] == NoSlot) continue;
        _first[_slotCell[i]] = NoSlot;
        _slots[kept] = _slots[i];
        _slotCell[kept] = _slotCell[i];
        ++kept;
    }
    _slots.resize(kept);
    _slotCell.resize(kept);
    _slotNext.resize(kept);
    _holes = 0;
    // Chained again in slot order, which is each cell's order of entries.
    for (uint32_t i = 0; i < kept; ++i) Chain(_slotCell[i], i);
}

const std::vector<Point>& CellOrderList::Points() const {
    if (_holes) CloseHoles();
    return _slots;
}

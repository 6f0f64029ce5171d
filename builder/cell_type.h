// The kind of one cell of the town builder's grid.
#pragma once

#include <cstdint>

enum class CellType : int32_t {
    Empty = 0,             // free ground; every cell starts so
    Road = 1,              // a road tile, temporary or committed
    Structure = 2,         // a house or a special building
    SpecialStructure = 3,  // a special structure; the builder's own flows never write it
    None = 4,              // a neighbour outside the grid; never stored in a cell
};

// Grid positions: the look-up of a column and row in the cell map, and the
// checks of the cell positions and layer numbers that the cards of
// "TAMO.INP" give.
#pragma once

#include <string_view>

namespace tamo {

// Cell-type code of grid cell (i, j); land (0) outside the grid.
int cell_type_at(int i, int j);
// Cell index of grid cell (i, j); 0 where it is no water cell or lies
// outside the grid.
int cell_index_at(int i, int j);
// The water cell at column i, row j, for the record that `where` names (for
// instance "RECORD 3 OF FILE DXDY.INP"); a position outside the grid or on
// no water cell stops the run with a message naming the record.
int water_cell_at(int i, int j, std::string_view where);

// Checks, once the cell map exists, every cell position (I, J) and layer
// number of the cards that the run will look up: a position outside the
// grid or on no water cell, or a layer outside 1..KC, stops the run with a
// message naming the card and the entry. Positions of features that are
// switched off are not looked up and pass unchecked; a structure whose
// downstream column and row are both 0 has no downstream cell. The set-up
// after the reader looks these positions up without checking them again.
void check_card_positions();

}  // namespace tamo

// The cell-type maps of the grid and the extra north-south connections.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Reads "CELL.INP" (writing "NEWCELL.INP" after an old transposed form),
// "CELLLT.INP" when IWASP > 0 (copied over the first map in transport-only
// runs) and "MAPPGNS.INP" when ICONNECT > 0, into the grid maps sized here.
void read_cell_type_maps();

// One cell-type map file into map(1..ICOLS, 1..JROWS): the layout probe,
// then the current form (rows top to bottom, the digits from column 6, or
// from column 7 with a 4-column row number) or the old transposed form.
// Returns true when the file was in the old form.
bool read_cell_type_file(const char* name, IArr2& map, bool wide_row_numbers);

}  // namespace tamo

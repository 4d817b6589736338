// The cell map: numbering of the water cells, neighbour tables, the second
// numbering of the linkage map, red-black lists and colour tables, and the
// lookups from a grid position to a cell.
#pragma once

#include <string_view>

namespace tamo {

// Numbers the water cells of IJCT row by row, checks the count against LC,
// builds the neighbour tables (with the extra connections of "MAPPGNS.INP"),
// the second numbering of IJCTCLT, the red-black lists and colour tables
// with "RBCM.DIA" (unless ISOLVER = 9) and reads "GCELLMP.INP" when asked.
// Sizes every per-cell field once the count is confirmed.
void CELLMAP();

// The red-black lists (before the neighbour tables) and the colour
// neighbour tables with "RBCM.DIA" (after them and the connections).
void build_red_black_lists();
void build_colour_tables();
// The colour neighbour tables alone, without the "RBCM.DIA" report.
void fill_colour_tables();

// Cell-type code of grid cell (i, j); land (0) outside the grid.
int cell_type_at(int i, int j);
// Cell index of grid cell (i, j); 0 where it is no water cell or lies
// outside the grid.
int cell_index_at(int i, int j);
// The water cell at column i, row j, for the record that `where` names (for
// instance "RECORD 3 OF FILE DXDY.INP"); a position outside the grid or on
// no water cell stops the run with a message naming the record.
int water_cell_at(int i, int j, std::string_view where);

}  // namespace tamo

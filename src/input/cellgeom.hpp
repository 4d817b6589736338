// Cell sizes, static depths, bottom elevations and roughness heights:
// "DXDY.INP", "MODDXDY.INP" and the listing "NEWDXDY.INP".
#pragma once

namespace tamo {

// Uniform defaults of every cell 1..LC from the first card 11.
void set_default_cell_sizes();
// "DXDY.INP" (LVC > 0) through the offsets and factors of card 11, and the
// unit widths of the channel cells in channel mode.
void read_dxdy();
// "MODDXDY.INP" (IMODDXDY > 0): correction factors of the cell sizes.
void read_moddxdy();
// Stops when a water cell has a cell size that is not positive.
void check_cell_sizes();
// "NEWDXDY.INP": the geometry of every water cell in grid order.
void write_newdxdy();

}  // namespace tamo

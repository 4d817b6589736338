// Letter maps: a per-cell field printed to "TAMO.OUT" as a character
// picture of the grid.
#pragma once

namespace tamo {

// Prints LMAPFLD (cells 2..LA, filled by the caller, who writes the title
// line first) as a letter map: a legend of NLETTER equal value classes from
// the field's largest value down, with their bounds and symbols, then the
// picture of the grid, one printed line per grid column and the rows in
// blocks of 120: the class symbol at water cells, "*" at closed cells and a
// blank elsewhere. Mode 1 gives the odd classes the letters A, B, ... and
// leaves the even classes blank; any other mode puts each letter on two
// neighbouring classes.
void LETTERMAP(int mode);

}  // namespace tamo

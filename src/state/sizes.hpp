// Extents of the model store, fixed once the input has given the counts.
//
// NCELLM is the number of cell slots of every per-cell array (cell 1, the
// water cells 2..LA and cell LC = LA+1), NLAYM the number of layers of every
// per-layer array. They are set by size_cell_fields() (state/allocate.hpp)
// once the cell map has confirmed LC of card 9, right before every per-cell
// field is allocated, and never change during the run. ICOLSM and JROWSM are
// the grid extents of card 9.
#pragma once

namespace tamo {

inline int NCELLM = 0;  // cell slots: LC
inline int NLAYM = 0;   // layers: KC
inline int ICOLSM = 0;  // grid columns
inline int JROWSM = 0;  // grid rows

}  // namespace tamo

// Extents of the model store, fixed once the input has given the counts.
//
// NCELLM is the number of cell slots of every per-cell array (cell 1, the
// water cells 2..LA and cell LC = LA+1), NLAYM the number of layers of every
// per-layer array. They are set from card 9 of "TAMO.INP" before any per-cell
// array is allocated and never change during the run.
#pragma once

namespace tamo {

inline int NCELLM = 0;  // cell slots: LC
inline int NLAYM = 0;   // layers: KC
inline int ICOLSM = 0;  // grid columns
inline int JROWSM = 0;  // grid rows

}  // namespace tamo

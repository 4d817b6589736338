// Controls and kept state of the linkage files of the three-dimensional
// eutrophication program and of the whole-grid water-quality program, read
// from their control files at the first linkage call and kept for the run.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Eutrophication-program linkage ("TAMO.ICM") --------------------------
inline int IASCICM = 0;  // 1: write the text twins (".ASC") of the linkage files
inline int IFLWICM = 0;  // > 0: flow map, inflow and internal-flow files; 1: also emptied at start and hydrology
inline int ISTICM = 0;   // 1: salinity and temperature files
inline int IDMPICM = 0, JDMPICM = 0;  // column and row of the dump cell, which stands for all flow off the grid
inline int NCELICM = 0;  // cells of the program's numbering ("TAMO_C_ICM.INP")
inline int NFACICM = 0;  // flow faces of the program's numbering ("TAMO_F_ICM.INP")
extern IArr1 LTAMOC, KTAMOC;      // (cell) model cell and layer of each program cell
extern IArr1 LTAMO, KTAMO, IDIR;  // (face) model cell, layer and face (1 west, 2 south) of each program face
extern RArr1 HICMSTART;           // (L) water depth at the start of the averaging period (m)

// ---- Whole-grid water-quality linkage ("TAMO.RCA") ------------------------
inline int IASCRCA = 0;  // 1: write the text twins
inline int IDMPRCA = 0, JDMPRCA = 0;  // column and row of the dump cell
extern RArr1 HSTART;     // (L) water depth at the start of the averaging period (m)

// Lines of "FLWMAP.INP" written by the linkage that is on.
inline int NINTFL = 0;

}  // namespace tamo

// Constants of the version-2 sediment mode (IMODEV2 = 1), from the four
// unnumbered cards that close "TAMO.INP" in that mode and the backwater cell
// list of "BKWTR.INP".
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Cohesive settling law 5: ws = WSREF / 86400 m/s at concentrations up to
// CREFWS; above it the excess settles at WSEXCESS (m/day).
inline float CREFWS = 0.0f;    // reference concentration of the law
inline float WSREF = 0.0f;     // settling velocity at and below CREFWS (m/day)
inline float WSEXCESS = 0.0f;  // settling velocity of the excess over CREFWS (m/day)

// Backwater cells, whose suspended concentration the version-2 sediment
// step keeps at TSSMINBW or above.
inline int NBKWTR = 0;          // number of backwater cells (0 or less: none)
inline float TSSMINBW = 0.0f;   // minimum suspended concentration in them
extern IArr1 LBKWTR;            // cell index L of backwater cell i (at least one slot)

// Cohesive resuspension parameters: 1 and 3 per bed layer in the sediment
// and toxic step, 2 and 4 in the cohesive sediment step.
inline float CRESUS1 = 0.0f, CRESUS2 = 0.0f, CRESUS3 = 0.0f, CRESUS4 = 0.0f;

}  // namespace tamo

// Fields of the time-stepping drivers: bottom and surface stresses of the
// two kept levels, the bed turbulence weights, the class totals, the
// transports handed to the water-quality step, the two-grid connection
// table read by the dynamic step, and the wave fields of the bed turbulence
// value. Per-cell arrays hold cells L = 1..LC; the drivers compute 2..LA.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Kinematic bottom stress at the U and V faces (m2/s2), new and previous
// level: drag coefficient times speed times face velocity, plus the laminar
// term AVBKGK / H times the velocity.
extern RArr1 BSTRX, BSTRY, BSTRX1, BSTRY1;
// Ratios of the bottom stress to the down-slope gravity term, read by the
// sediment step (1 where the slope does not drive the flow).
extern RArr1 BSLRX, BSLRY, BSLRZ;
// Normalized weights of the east, west, north and south face stresses in
// the bed turbulence value (each opposite pair sums to 1).
extern RArr1 TBCE, TBCW, TBCN, TBCS;
// Bed shear stress (m2/s2) handed to the cohesive and to the sand routines.
extern RArr1 BSTRCOH, BSTRSND;
// Surface stress of the previous wind call (TAUSX, TAUSY hold the new one).
extern RArr1 TAUSX1, TAUSY1;
// Sums over the cohesive and over the sand classes: in the water column
// (L, K = 1..KC) and in the bed (L, bed layer 1..KB).
extern RArr2 SEDT, SNDT, SEDBT, SNDBT;
// Layer transports (m3/s per layer fraction), velocities (m/s) and vertical
// velocity (interfaces 0..KC) handed to the water-quality and tracer steps.
extern RArr2 UHDYWQ, VHDXWQ, UWQ, VWQ, WWQ;
// Water removed from dried-out cells over the run (m3).
extern RArr1 DRYLOSSV;
// Two-grid connections: count, kind (1 partner in I, 2 in J, 3 both), cell,
// partners, and depth-total flows from the partner into the cell (m3/s).
inline int NGCON = 0;
extern IArr1 IGCTYP, LGCON, LGCONI, LGCONJ;
extern RArr1 QGCONI, QGCONJ;
// Wave direction (radians) of the bed turbulence value and the sediment
// stresses; the wave bed stress itself is WVTAUB (state/forcing.hpp).
extern RArr1 WVDIR;
// Pass counter of the periodic line of "TIME.LOG".
inline int NTIMLOGC = 0;
// Water-quality restart switches, set by the water-quality set-up: 1 writes
// "WQWCRST.OUT"; 1 selects the diagenesis model; 1 writes "WQSDRST.OUT".
inline int IWQRST = 0, IWQBEN = 0, ISMRST = 0;

void allocate_driver_fields();

}  // namespace tamo

// Set-up of the water-quality binary result files: "WQWCAVG.BIN",
// "WQWCMIN.BIN", "WQWCMAX.BIN" (INITBIN), "WQDIURDO.BIN" (INITBIN2),
// "WQDOCOMP.BIN" (INITBIN3) and "WQSDTS.BIN" (INITBIN4), each acting as its
// switch says (0 off, 1 new file, 2 append or new). They leave the snapshot
// counters, next-record cells and record lengths (state/diagenesis.hpp) for
// the writers.
#pragma once

namespace tamo {

void INITBIN();
void INITBIN2();
void INITBIN3();
void INITBIN4();

}  // namespace tamo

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

namespace wq {

// Opens a snapshot file on a unit (record length recl_units 4-byte units,
// times four bytes), rewrites record 1 with the snapshot count nrec, the
// first time TSTART and the snapshot time tavg (the stored DT, interval and
// sizes kept), and writes tavg into record irec; returns the record after
// it. A file that cannot be opened stops the run naming it.
long open_snapshot(int unit, const char* file, int recl_units, int nrec, float tavg, long irec);
// Closes the snapshot file; a lost write stops the run naming the file.
void close_snapshot(int unit, const char* file);

}  // namespace wq

}  // namespace tamo

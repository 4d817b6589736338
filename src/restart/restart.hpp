// Restart files: the writer of "RESTART.OUT" and of the crash dump
// "CRASHST.OUT" with their side files, the shorter writer that leaves out
// the cells listed in "RESTMOD.INP", and the readers of "RESTART.INP" in
// the writer's layout and in two older layouts.
#pragma once

namespace tamo {

// Mode 0 writes the restart file "RESTART.OUT", mode 1 the crash dump
// "CRASHST.OUT" of a failed run, in the same layout, and then the side files.
// Both are written under a temporary name and renamed when complete, so a
// failed write leaves the previous file as it was. A failed write names its
// file; in mode 0 the run then stops with status 1, in mode 1 the writer
// returns so that the caller's stop follows.
void RSTWRITE(int mode);
// End-of-run restart file in the older short layout, without the cells
// listed in "RESTMOD.INP".
void RSTWMOD();
// Start from "RESTART.INP" in the layout RSTWRITE writes (IRSTIN 1 or -1):
// reads the file into the state, rebuilds the face depths, the reciprocal
// depths, the surface potentials and the layer flows, and sets N = 0.
// Returns true when a depth of the file is not positive (each such cell is
// reported on the console); the run stops on it in finish_restart_read.
bool RSTREAD1();
// The second half of that start, once the main program has formed the
// forcing of the start time, the vertical velocity and "NEWSALT.INP" from
// the restored state: reads "TEMPB_RST.INP" (RSTOUTC(2) >= 1), writes
// "RSTDXDY.INP", stops the run when negative_depth, and sets the wet/dry
// start state ("RSTWD.INP" read and "RSTWD.RCK" written under IWETDRY = 99).
void finish_restart_read(bool negative_depth);
// Start from "RESTART.INP" of the older half-resolution layout (IRSTIN 2):
// the file read into the state, the face depths, surface potentials and
// layer flows rebuilt, N = 0.
void RSTREAD2();
// Start from "RESTART.INP" of the older layout that stores the surface
// potential (IRSTIN 10).
void RSTREAD10();

}  // namespace tamo

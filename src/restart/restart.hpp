// Restart files: the readers of "RESTART.INP" and the writer of
// "RESTART.OUT" and of the crash dump "CRASHST.OUT".
#pragma once

namespace tamo {

void RSTREAD1();   // restart layout written by RSTWRITE
void RSTREAD2();   // second layout
void RSTREAD10();  // third layout
// Mode 0 writes the restart file, mode 1 the crash dump of a failed run.
void RSTWRITE(int mode);
// Writes "RESTART.OUT" like RSTWRITE(0) but leaves out the cells listed in
// "RESTMOD.INP".
void RSTWMOD();

}  // namespace tamo

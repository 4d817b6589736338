// The transport-only run mode: constituents advanced by the ordinary
// transport step through the period-averaged transports of "RESTRAN.INP",
// made volume-conservative period by period.
#pragma once

namespace tamo {

// The run loop: opens "RESTRAN.INP" on unit 99, runs the whole transport-only
// simulation and its end-of-run residual output, closes the file.
void RESTRANRUN();

// Reads the next averaging period from unit 99 into the period means
// (HSTATIC, HLPF, QSUMELPF, UHLPF, VHLPF, AHULPF, AHVLPF, SALLPF, ABLPF and,
// in the long layout, the vector potential), adds the background
// diffusivity and rebuilds the cell-centre diffusivity AHCELL.
void RESTRANRD();

// Turns the interval's averaged flows into a volume-conservative transport
// field for the transport step; reports the residual before and after and
// writes "ADJMMT.DIA".
void ADJMMT();

// Periods read from "RESTRAN.INP" since it was opened (for the messages).
inline int NRESTRANPER = 0;

// The transport step and the progress display the loop calls; tests put
// doubles here. Null means the model's own CALCONC and SHOWOUT1.
struct RestranMembers {
  void (*calconc)(int ISTL, int IS2TL) = nullptr;
  void (*showout)() = nullptr;
};
inline RestranMembers restran_members;

}  // namespace tamo

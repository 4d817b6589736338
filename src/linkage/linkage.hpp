// Residual averaging and the linkage files for outside water-quality models.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// Residual averaging, once per pass: adds the depths, face flows,
// velocities, mixing coefficients, constituents, sediment fluxes and flow
// series of the pass to the period sums (with the Lagrangian correlations
// when the period spans a reference period or more); at the end of each
// averaging period turns them into means, forms the Lagrangian correction
// transports and the open-boundary flows, and hands the means to the stored
// residual transport files ("RESTRAN.OUT", "RESTRAN.BIN"), the linkage
// writers and the residual outputs.
void CALMMT();

// Appends the period means to "RESTRAN.OUT" (the time) and "RESTRAN.BIN"
// (the time, the cell, layer and bed records), both started afresh at the
// first written period of the run.
void write_residual_transport();

// Linkage writers of the outside water-quality models, one call per
// handed-over averaging period.
void WASPOUT4();
void WASPOUT5();
void WASPOUT6();
void WASPOUT7();
// Whole-grid water-quality program: its first call (ILINK1ST = 1) also
// reads "TAMO.RCA" and writes the grid-side files.
void RCALINK();
// Three-dimensional eutrophication program: its first call (ILINK1ST = 1,
// made by CALMMT before any averaging) reads the control files and writes
// the grid-side files only; every later call appends one period.
void ICMLINK();

}  // namespace tamo

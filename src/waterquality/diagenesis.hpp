// The two-layer sediment diagenesis model: its control file, its step with
// the oxygen-demand root search, its initial, restart and series files and
// the benthic-flux binary file. State in state/diagenesis.hpp.
#pragma once

namespace tamo {

// Sizes the diagenesis state from LC, NWQTD and NSMZ and clears the
// hysteresis state of every cell.
void SMSETUP();

// Reads "WQ3DSD.INP" (and "WQSDMAP.INP" with more than one zone), echoes it
// to "WQ3D.OUT", builds the temperature tables and zone coefficients, sets
// the constant initial state, recreates "WQSDTS1.OUT"/"WQSDTS2.OUT" (and
// "ZBRENT.LOG", "WQSDTS.BIN" on request) and sets ISMRST. IWQDTSTEP is the
// interval of card 3 of "WQ3DWC.INP".
void RWQ3DSD(int& IWQDTSTEP);

// One diagenesis step of DTWQ days for every water cell, on the bottom
// layer (SMSTEP) or on the bottom active layer KGVCP of generalized
// vertical layers (SMSTEPGVC). Fills the benthic fluxes FNH4, FNO3, FPO4D,
// FSAD, BFCOD, BFO2 and adds to the benthic-flux sums.
void SMSTEP();
void SMSTEPGVC();

// Initial states block by block from "WQSDICI.INP"; next_step is the ITNWQ
// of the block to read and receives that of the following one.
void RWQSDICI(int& next_step);
// Restart state from "WQSDRST.BIN", else "WQSDRST.INP".
void RWQSDRST();
// Restart state to "WQSDRST.OUT" (replaced on each call).
void WWQSDRST();
// One record per series location to "WQSDTS1.OUT" and "WQSDTS2.OUT".
void WWQSDTS();

// Clears the benthic-flux sums.
void SMTS0();
// Appends the interval means of the benthic-flux sums to "WQSDTS.BIN".
void WWQSDBIN();

namespace sm {

// A two-by-two matrix found singular, with its right side, as the stop
// reports it: A11, A12 = -K12, A21 = -K21, A22, B1, B2.
struct Singular {
  float a11 = 0, a12 = 0, a21 = 0, a22 = 0, b1 = 0, b2 = 0;
};

// Work values of one cell shared by the step and the residual of the root
// search: the step fills the inputs, every residual evaluation the results.
struct SodCell {
  // inputs
  float O2 = 0, NH4w = 0, NO3w = 0, SAL = 0;
  float XNH4 = 0, a21N = 0, a12N = 0, a22N = 0, b2N = 0;
  float X1NO3 = 0, k2NO3 = 0, c21 = 0, c12 = 0, c22 = 0, b2NO3 = 0;
  float JC = 0;
  float X1H2S = 0, a21S = 0, a12S = 0, a22S = 0, b1S = 0, b2S = 0;
  float CSAT = 0, K1CH4 = 0;
  // results of the last evaluation
  float s = 0;
  float G1NH4 = 0, G2NH4 = 0, G1NO3 = 0, G2NO3 = 0, G1H2S = 0, G2H2S = 0;
  float JNIT = 0, JDEN = 0, JCP = 0;
  float CSOD = 0, NSOD = 0, JAQS = 0, JAQM = 0, JGCH4 = 0, CSODMAX = 0;
  // set when a balance of an evaluation was singular (results then 0)
  bool singular = false;
  Singular bad;
};

// Residual of the oxygen demand at trial SOD (g O2/m2/day): computed demand
// minus the trial.
float SMSOD(SodCell& c, float sod);
// Brent's root search of SMSOD on [1.0E-4, 100]; flag 0 converged, 1 not
// bracketed (result 0), 2 iteration cap (result the last iterate).
float ZBRENT(SodCell& c, int& flag);
// Solves A11 X1 - K12 X2 = B1, -K21 X1 + A22 X2 = B2; a singular matrix
// stops the run after two console lines.
void SMSOLV2(float& X1, float& X2, float A11, float A22, float K21, float K12, float B1, float B2);

// The non-stopping forms the threaded step uses: a singular system gives
// false (solve2) or marks the cell (zbrent_search) and leaves the stop to
// singular_stop after the loop.
bool solve2(float& X1, float& X2, float A11, float A22, float K21, float K12, float B1, float B2, Singular& bad);
float zbrent_search(SodCell& c, int& flag);
[[noreturn]] void singular_stop(const Singular& bad);

// Recreates "WQSDTS1.OUT" and "WQSDTS2.OUT" with their header lines.
void write_series_headers();

// Model time of the present step (s): TIMESEC with the dynamic step, else
// N DT + TUNIT TSTART; and the same in the time unit of the series output.
double model_seconds();
double output_time();

// Sizes the diagenesis fields (once; sizes kept on later calls).
void size_fields();

}  // namespace sm

}  // namespace tamo

// Running sums of the harmonic analyses.
//
// The least-squares analysis keeps, over the whole analysed record, the
// sums of its normal equations: the sample count and time sums, the sums of
// the cosine and sine of every constituent and of their products, and per
// location (and layer) the sums of each analysed series alone, times the
// sample time and times each cosine and sine. Series index: 1 surface
// elevation (location sums) or salinity (layer sums), 2 east and 3 north
// velocity. The tidal amplitude analysis keeps its window sums apart from
// the coefficients it hands on (AMCP... in output.hpp), so that those always
// hold the last finished window.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Least-squares harmonic analysis (constituent m = 1..NTIDCON) ---------
// Sums in double precision: at tens of days of model time the time sums of
// a trend fit lose its coefficients in single precision. Times t are taken
// from the first sample, LSTIME0 (s of model time).
inline double LSTIME0 = 0;
inline double LSCOUNT = 0, LSSUMT = 0, LSSUMT2 = 0;  // samples, sum of t (s), of t^2
extern DArr1 LSSUMC, LSSUMS;    // (m) sum of cos, sin of constituent m
extern DArr1 LSSUMTC, LSSUMTS;  // (m) sum of t cos, t sin
extern DArr2 LSGCC, LSGSS, LSGCS, LSGSC;  // (n, m) sums of C_n C_m, S_n S_m, C_n S_m, S_n C_m
extern IArr1 LLSHA;             // (l) cell of analysis location l
extern DArr2 LSPHI, LSTPHI;     // (l, series) sum of the series, of t times it
extern FArray<double, 3> LSPHIC, LSPHIS;    // (l, m, series) sum of the series times C_m, S_m
extern FArray<double, 3> LSPHIK, LSTPHIK;   // (k, l, series) layer sums
extern FArray<double, 4> LSPHICK, LSPHISK;  // (k, l, m, series)

// ---- Tidal amplitude analysis: window sums of the coefficients -----------
extern RArr1 SAMCP, SAMSP, SAMCUE, SAMSUE, SAMCVE, SAMSVE;  // per cell
extern RArr2 SAMCU, SAMSU, SAMCV, SAMSV;                    // per cell and layer
inline int ISAMP1ST = 1;  // 1 until the first window has written the map headers

// ---- Dispersion analysis of the last reference period (IDISP 2 or 3) -----
// Per analysed cell L, the response of the layer concentrations to a unit
// horizontal concentration gradient, relaxed by implicit vertical diffusion.
extern RArr3 DPROP;             // (i, j, L) product of the one-step response matrices, latest on the left
extern RArr2 DRESX, DRESY;      // (K, L) layer response to a unit x and y gradient, over DEPMIN
extern RArr2 DQX, DQY;          // (K, L) weights of the periodic correction of the latest call
extern RArr1 DXX, DXY, DYX, DYY;  // flux sums over the period; at the end the coefficients (m2/s)
extern RArr2 SINGVAL;           // (K, L) singular values of I - DPROP (singular-value form only)
inline int IDISPBEG = 1;        // 1 until the analysis has been set up
inline int IDISPEND = 1;        // 1 until the coefficients and files are finished

// ---- Drifters (card 68) ------------------------------------------------------
// Present drifter positions in grid-index units (column, row, layer; the
// cell (I, J) and layer K span I+-0.5, J+-0.5 and K+-0.5): the start
// positions of card 68 at the first call, moved in place every step.
extern RArr1 XDRIFTP, YDRIFTP, ZDRIFTP;

// ---- Lagrangian residual particles ------------------------------------------
// A particle column is one release cell of type 5 inside the release
// rectangle; it holds one particle per layer and release. Per-release
// arrays run over the releases 1..NLRPDREL and the average slot
// NLRPDREL + 1; column index fastest, then layer, then release.
inline int NLRPD = 0;     // particle columns seeded
extern IArr1 IPD, JPD;    // (np) grid column and row of the release cell (ICOLS, JROWS beyond NLRPD)
extern IArr1 NPDCELL;     // (L) particle column released in cell L; LC where none
extern RArr3 XLA, YLA, ZLA;  // (np, K, NR) position (index units); at the run's end the mean velocity (m/s)
extern RArr3 ZELA0;       // (np, K, NR) elevation of the particle when its release starts (m)
extern RArr2 HPLRPD;      // (np, NR) depth of the release cell when the release's tracking ends (m)
extern IArr1 LRPDSTAT;    // (NR) 0 idle, 1 activated at this step, 2 active
extern IArr1 LRPDCNT;     // (NR) tracking calls since the release started
// Second method only: trapezoidal sums of the positions (half the start
// position, then every position after a move), the time-mean position at
// the run's end, and the depth at the particle after its latest move (m).
extern RArr3 XSLA, YSLA, ZSLA, HPLA;

// Sizes the sums of the analyses that the run switches on.
void allocate_analysis_fields();

}  // namespace tamo

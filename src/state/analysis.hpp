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
inline float LSCOUNT = 0, LSSUMT = 0, LSSUMT2 = 0;  // samples, sum of T (s), of T^2
inline RArr1 LSSUMC, LSSUMS;    // (m) sum of cos, sin of constituent m
inline RArr1 LSSUMTC, LSSUMTS;  // (m) sum of T cos, T sin
inline RArr2 LSGCC, LSGSS, LSGCS, LSGSC;  // (n, m) sums of C_n C_m, S_n S_m, C_n S_m, S_n C_m
inline IArr1 LLSHA;             // (l) cell of analysis location l
inline RArr2 LSPHI, LSTPHI;     // (l, series) sum of the series, of T times it
inline RArr3 LSPHIC, LSPHIS;    // (l, m, series) sum of the series times C_m, S_m
inline RArr3 LSPHIK, LSTPHIK;   // (k, l, series) layer sums
inline RArr4 LSPHICK, LSPHISK;  // (k, l, m, series)

// ---- Tidal amplitude analysis: window sums of the coefficients -----------
inline RArr1 SAMCP, SAMSP, SAMCUE, SAMSUE, SAMCVE, SAMSVE;  // per cell
inline RArr2 SAMCU, SAMSU, SAMCV, SAMSV;                    // per cell and layer
inline int ISAMP1ST = 1;  // 1 until the first window has written the map headers

// Sizes the sums of the analyses that the run switches on.
void allocate_analysis_fields();

}  // namespace tamo

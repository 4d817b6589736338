// Run clock and timing accumulators.
#pragma once

namespace tamo {

// Step counter and model time; only the drivers advance them.
inline int N = 0;
inline int NSTEPS = 0;
inline float DT = 0.0f;
inline double TIMESEC = 0.0;
inline float TIMEDAY = 0.0f;
inline int ISTL = 0;
inline float WTL1 = 0.0f;
inline float WTL2 = 0.0f;

// Timing switch: 0 times sections by the wall clock; otherwise by the stubs
// SECZERO and TIMECLR (whose readings are always 0).
inline int ITIMING = 0;

// Seconds per module, summed over the run (the first set).
inline float THDMT = 0, TCONG = 0, TPUV = 0, TSSED = 0, TCEXP = 0, TAVB = 0, TUVW = 0,
             TQQQ = 0, TVDIF = 0, TSADV = 0, TLRPD = 0, TTBXY = 0, TWQDIF = 0, TWQADV = 0,
             TWQKIN = 0, TWQSED = 0, TMISC = 0, TCGRS = 0;
// The second set, filled only when ITIMING is not 0.
inline float WTHDMT = 0, WTCONG = 0, WTPUV = 0, WTCGRS = 0, WTCEXP = 0, WTAVB = 0, WTUVW = 0,
             WTQQQ = 0, WTVDIF = 0, WTSADV = 0, WTLRPD = 0, WTWQDIF = 0, WTWQADV = 0,
             WTWQKIN = 0, WTWQSED = 0, WTSSED = 0, WTTBXY = 0;

}  // namespace tamo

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
// Dynamic time step of the two-level drivers: the base steps of the coming
// pass (1 without dynamic stepping) and its length NSTEPINC x DT (s).
inline int NSTEPINC = 1;
inline float DTDYN = 0.0f;
// Elapsed model time DT x N since the start, in seconds and in days.
inline double ELAPSEC = 0.0;
inline float ELAPDAY = 0.0f;
// Gravity of the buoyancy terms in the current pass (m/s2): GBUOY ramped in
// over the first NBUOYRMP steps. Every buoyancy term reads this value.
inline float GBUOYNOW = 0.0f;

// Base step and the step numbers derived from the run clock after the input.
inline float RSTEPREF = 0.0f;  // steps per reference period, as a real
inline float DTI = 0.0f;       // 1 / DT (1/s)
inline float DTMIN = 0.0f;     // smallest step of the run (s), DT at the start
inline float DT2 = 0.0f;       // 2 DT (s), the span of a three-level pass
inline int NRAMPBEG = 0;       // first step of the start-up ramp
inline int NRAMPEND = 0;       // last step of the start-up ramp
inline float RAMPFAC = 0.0f;   // start-up ramp factor
inline int NRESPRTP = 0;       // steps between residual prints
inline int NRESPRTC = 0;       // step counter of the residual prints
inline int NALTRMPS = 0;       // ramp steps of the earlier external-mode generation
inline int NBUOYRMP = 0;       // steps over which the buoyancy forcing is ramped up
inline int NCORCNT = 0;        // step counter of the two-level correction pass
inline int N2PERIOD = 0;       // steps in two reference periods
inline int NDISPBEG = 0;       // first step of the dispersion analysis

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

// State of the two-layer sediment diagenesis (flux) model: the sediment
// state per cell, the per-step results and benthic-flux sums, the settling
// fluxes the water-column kinetics hand to the bed, and the parameters,
// zone coefficients and temperature tables that "WQ3DSD.INP" gives.
// Layer 1 is the thin aerobic surface layer, layer 2 the anoxic layer of
// depth SMHSED; classes G1..G3 are the reactive, slowly reactive and inert
// fractions of the particulate organic matter. Per-cell fields are sized
// LC, class fields (LC, 3), tables (NWQTD) or (NWQTD, 3), zone fields
// (NSMZ) or (NSMZ, 3).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Controls of cards 1 and 2 -------------------------------------------
inline int ISMZ = 0;     // parameter zones
inline int ISMICI = 0;   // initial state: 1 "WQSDICI.INP", 2 restart file, else constant
inline int ISMHYST = 0;  // 1: hysteresis of benthic mixing
inline int ISMZB = 0;    // 1: root-search diagnostics in "ZBRENT.LOG"
inline int ISMTS = 0;    // time-series locations
inline int ISSDBIN = 0;  // benthic-flux binary file switch (0 off, 1 new, 2 append)
inline int ISMTSB = 0, ISMTSE = 0, ISMTSDT = 0;  // series window and interval (base steps)
extern IArr1 LSMTS;      // (location) cell of the series location
extern IArr2 ICSMTS;     // (flag, location) series flags, echoed only
extern IArr1 ISMZMAP;    // (L) parameter zone of the cell

// ---- Sediment state, kept between steps ------------------------------------
extern RArr2 GPON, GPOP, GPOC;  // (L, G) particulate organic N, P, C in layer 2 (g/m3)
extern RArr1 G1NH4, G2NH4, G1NO3, G2NO3, G1PO4, G2PO4, G1H2S, G2H2S;  // layer 1 and 2 (g/m3)
extern RArr1 GPSI, G1SI, G2SI;  // particulate biogenic silica, available silica (g Si/m3)
extern RArr1 GBST;              // benthic stress (days)
extern RArr1 SMT;               // sediment temperature (degC)
extern IArr1 SMHYPD;            // 1 while benthic mixing is in hysteresis
extern IArr1 ISMHYCNT;          // steps counted toward entering or leaving hysteresis

// ---- Results of the last step ---------------------------------------------
extern IArr1 ISMT;              // temperature-table entry
extern RArr1 SMO2, SMBST1;      // overlying oxygen used (g/m3), stress before the step
extern RArr2 DFN, DFP, DFC;     // (L, G) deposition into layer 2 (g/m2/day)
extern RArr1 DGFN, DGFP, DGFC;  // diagenesis fluxes of classes 1 and 2 (g/m2/day)
extern RArr1 SMW12, SMKL12;     // particle and dissolved mixing velocities (m/day)
extern RArr1 SMSS;              // surface mass-transfer coefficient SOD/O2 (m/day)
extern RArr1 SMJSI;             // silica deposition term (g/m3)
extern RArr1 D1PO4, D1SI;       // dissolved phosphate and silica of layer 1 (g/m3)
extern RArr1 CSOD, NSOD;        // carbonaceous and nitrogenous oxygen demand, negative for uptake
extern RArr1 JNIT, JDEN, JAQH2S, JGCH4;  // nitrification, denitrification, aqueous sulfide
                                         // and methane demand, gaseous methane (g/m2/day)
extern IArr1 ZBFLAG;            // root-search outcome of the last step (0 converged)
extern RArr1 ZBSOD;             // root the search returned (g O2/m2/day)

// Sums of the benthic-flux binary file over an output interval, (L, 1..8):
// BFO2, FNH4, FNO3, FPO4D, FSAD, BFCOD, SMT, GBST; the sum of the output
// times and the count of steps.
extern RArr2 SDFLXSUM;
inline double TSUMSD = 0.0;
inline int NSUMSD = 0;

// ---- Settling into the bed, from the water-column kinetics (g/m2/day) ------
extern RArr1 DEPBC, DEPBD, DEPBG;            // algal carbon of cyanobacteria, diatoms, greens
extern RArr1 DEPRPC, DEPLPC, DEPRPP, DEPLPP, DEPRPN, DEPLPN;  // refractory and labile C, P, N
extern RArr1 DEPSU;                          // particulate biogenic silica
extern RArr1 ALGPCR;                         // algal P:C ratio

// ---- Parameters ------------------------------------------------------------
inline float SMDIFT = 0;                                 // heat diffusion (m2/day)
inline float SMFNBC[4] = {}, SMFNBD[4] = {}, SMFNBG[4] = {};  // algal N split into classes [1..3]
inline float SMFPBC[4] = {}, SMFPBD[4] = {}, SMFPBG[4] = {};  // algal P split
inline float SMFCBC[4] = {}, SMFCBD[4] = {}, SMFCBG[4] = {};  // algal C split
inline float RM1 = 0, RM2 = 0;                           // solids in layers 1 and 2 (kg/L)
inline float SMPOCR = 0, SMKMDP = 0, SMKBST = 0, SMDMIN = 0, SMRBIBT = 0;
inline float SMBSTF = 0, SMKMDPI = 0;                    // 1/(1 + SMKBST DTWQ), 1/SMKMDP
inline float SMO2BS = 0;                                 // critical O2 of hysteresis (g/m3)
inline int ISMTCMBS = 0, ISMTDMBS = 0;                   // hold and trigger steps of hysteresis
inline float SMFD1NH4 = 0, SMFP1NH4 = 0, SMFD2NH4 = 0, SMFP2NH4 = 0;
inline float KMNH4 = 0, KMNH4O2 = 0;                     // KMNH4O2 stored doubled
inline float SMP2PO4 = 0, SMCO2PO4 = 0, SMFD2PO4 = 0, SMFP2PO4 = 0;
inline float SMFD1H2S = 0, SMFP1H2S = 0, SMFD2H2S = 0, SMFP2H2S = 0;
inline float SMSALCR = 0, SMO2C = 0, SMO2NO3 = 0, SMO2NH4 = 0;
inline float SMKMPSI = 0, SMSISAT = 0, SMP2SI = 0, SMDP1SI = 0, SMCO2SI = 0, SMJDSI = 0;
inline float SMFD2SI = 0, SMFP2SI = 0;

// Temperature tables: entry M stands for (M - 1)/10 - 4.95 degC.
extern RArr2 SMTDN, SMTDP, SMTDC;  // (M, G) diagenesis rates (1/day)
extern RArr1 SMTDD, SMTDPM, SMTNH4, SMTNO3, SMK1H2S, SMK1CH4, SMCSCH4, SMKSIT;

// Zone coefficients.
extern RArr1 SMHSED, SMW2, SMDD, SMDP, SMKNH4, SMK1NO3, SMK2NO3, SMDP1PO4, SMSODF;
extern RArr1 SMDTOH, SMHODT, SMW2DTH, SMW2PHDT, SMDMINH, SMTRA, SMTRB;
extern RArr2 SMFNR, SMFPR, SMFCR;  // (zone, G) split of refractory settling

// ---- Benthic-flux binary file and the other binary result files ------------
inline int NRECSD = 0, IRECSD = 0, RECLSD = 0;
inline int NRECWC = 0, IRECAVG = 0, IRECMIN = 0, IRECMAX = 0, RECLWC = 0;
inline int NRECDIU = 0, IRECDIU = 0, RECLDIU = 0;
inline int NRECCOMP = 0, IRECCOMP = 0, RECLCOMP = 0;

}  // namespace tamo

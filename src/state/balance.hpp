// Books of the two-time-level volume, mass and energy balance.
//
// A period opens with the beginning totals of each book and clears its
// outflow sums; every pass then adds what leaves each book as an amount
// (flux times the time it stands for); the report closes the period with
// the ending totals, the expected ends (beginning less outflow), the
// errors and the relative errors. Volumes in m3, salt and dye in
// concentration x m3, class masses in concentration x m3 in the water
// column and bed mass per area x m2 in the bed, energies per unit density
// (m5/s2), momenta in m4/s.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Volume, salt, dye, momentum and energy -------------------------------
inline float VOLBEG = 0, WVOLBEG2T = 0, BVOLBEG2T = 0, VOLBEG2T = 0;
inline float VOLOUT = 0, WVOLOUT = 0, BVOLOUT2T = 0, VOLMORPH2T = 0;
inline float SALBEG = 0, SALOUT = 0, DYEBEG = 0, DYEOUT = 0, DYEBEG2T = 0, DYEOUT2T = 0;
inline float PPEBEG = 0, PPEOUT = 0, UUEBEG = 0, UUEOUT = 0, VVEBEG = 0, VVEOUT = 0;
inline float BBEBEG = 0, BBEOUT = 0;
inline float UMOBEG = 0, UMOOUT = 0, VMOBEG = 0, VMOOUT = 0, AMOBEG = 0;

// ---- Even-step (E) and odd-step (O) books of the three-level drivers ------
// The same books, each fed only in the steps of its parity and weighted by
// two base steps.
inline float VOLBEGE = 0, VOLOUTE = 0, SALBEGE = 0, SALOUTE = 0, DYEBEGE = 0, DYEOUTE = 0;
inline float PPEBEGE = 0, PPEOUTE = 0, UUEBEGE = 0, UUEOUTE = 0, VVEBEGE = 0, AMOBEGE = 0, VVEOUTE = 0;
inline float BBEBEGE = 0, BBEOUTE = 0, UMOBEGE = 0, UMOOUTE = 0, VMOBEGE = 0, VMOOUTE = 0;
inline float VOLBEGO = 0, VOLOUTO = 0, SALBEGO = 0, SALOUTO = 0, DYEBEGO = 0, DYEOUTO = 0;
inline float PPEBEGO = 0, PPEOUTO = 0, UUEBEGO = 0, UUEOUTO = 0, VVEBEGO = 0, AMOBEGO = 0, VVEOUTO = 0;
inline float BBEBEGO = 0, BBEOUTO = 0, UMOBEGO = 0, UMOOUTO = 0, VMOBEGO = 0, VMOOUTO = 0;

// ---- Budget of the three-level drivers and the channel network ------------
// Beginning and ending amounts of the period; the open-boundary outflows
// (OUT) and the source inflows (IN) as sums of rates (m3/s, salinity x m3/s,
// g/s) until the report multiplies them by DT.
inline float VOLMBEG = 0, VOLMEND = 0, VOLMOUT = 0, VOLMIN = 0;
inline float SMASSBEG = 0, SMASSEND = 0, SMASSOUT = 0, SMASSIN = 0;
inline float BSEDBEG = 0, BSEDEND = 0, SSEDBEG = 0, SSEDEND = 0, SEDBEG = 0, SEDEND = 0;
inline float SEDOUT = 0, SEDIN = 0, SEDBMO = 0, SEDERR = 0, RSDERDE = 0, RSDERDO = 0;

// The water column of each cell L that the budget and balance totals weigh
// by its plan area: the depth (m), or in the channel network the flow section of a
// channel cell (m2), so that CELLAREA times it is the cell's water volume.
extern RArr1 BUDCOL;

// ---- Per class: cohesive NS, sand NX, toxic NT ----------------------------
extern RArr1 SEDBEG2T, SEDBEG2TW, SEDBEG2TB, SEDOUT2T, SEDFLUX2T;
extern RArr1 SNDBEG2T, SNDBEG2TW, SNDBEG2TB, SNDOUT2T, SNDFLUX2T, SNDFBL2T, SBLOUT2T;
extern RArr1 TOXBEG2T, TOXBEG2TW, TOXBEG2TB, TOXOUT2T, TOXFLUXW2T, TOXFLUXB2T, TADFLUX2T, TOXFBL2T,
    TOXBLB2T;

// ---- Work of the stress and mixing sums, per cell L ------------------------
// The weights of the buoyancy mixing (dt g SCONC A HP) and of the shear
// dissipation (2 dt PBMASK A) of each cell, the same at every interface.
extern DArr1 BAL4WB, BAL4WS;

// ---- Sums of one pass over the open boundaries ------------------------------
// Volume, salt, dye, potential and buoyancy energy, then the cohesive, sand
// and toxic classes.
extern DArr1 BAL2OUT;

// ---- Concentrations a leapfrog pass carries through the open boundaries ----
// A three-level leapfrog pass advects from the level two back, which its
// transport step then shifts out: the salt, dye and the cohesive and sand
// classes of the open-boundary cells and their interior neighbours at that
// level, kept at the start of each step (LOBCKEPT the step they were kept
// in) for the outflows that the books add after the transport. Sized only
// for three-level runs with a balance or a budget; other cells unused.
extern RArr2 SALOBC2, DYEOBC2;
extern RArr3 SEDOBC2, SNDOBC2;
inline int LOBCKEPT = -1;

// Sizes the per-class books from the class counts.
void allocate_balance_fields();

}  // namespace tamo

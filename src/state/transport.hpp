// Constituent transport: the upwind tables and source fluxes of the
// advection, the elimination factors of the implicit vertical solves, the
// time sums of the sediment schedule, and the work arrays of one transport
// call. (The flux store MFLX*, AFLX* is with the constituent fields.)
//
// Layer fields are (L, K = 1..KC).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Upwind index tables, set by the transport step before the advection --
inline IArr2 LUPU;  // (L, K) upwind cell of the west face: L-1 for eastward flow, else L
inline IArr2 LUPV;  // (L, K) upwind cell of the south face: LSCELL(L) for northward flow, else L
inline IArr2 KUPW;  // (L, K) upwind layer of the top of layer K: K for upward flow, else K+1

// Net source and sink mass flux of the constituent last advected
// (concentration x m3/s, positive into the cell), (L, K).
inline RArr2 FQSRC;

// Elimination factors of the implicit vertical solves, (L, K); shared by
// every column solve of the model and holding nothing between calls.
inline RArr2 GAMVD;

// ---- Sediment schedule of the transport step -------------------------------
inline float DTSEDSUM = 0.0f;  // time since the last sediment and toxic step (s)
inline float DTTOXSUM = 0.0f;  // time since the last bed-toxic solve (s)

// ---- Work arrays of one transport call (main thread), (L, K) ---------------
inline RArr2 CSTAR;    // concentration with which water leaves a cell to a sink
inline RArr2 FQSRCIN;  // inflowing source mass flux
inline RArr2 QSRCIN;   // inflowing source volume flow (m3/s)
inline RArr2 QSRCOUT;  // outflowing sink volume flow (m3/s, negative)
inline RArr2 SMAX, SMIN;  // per-cell extremes of the field before and after the low-order step
inline RArr1 VDPIVOT;  // (L) reciprocal pivot of the vertical solve
inline RArr1 VDLOWER;  // (L) lower coefficient of the current layer of the vertical solve

// Sizes the fields above and the flux store for NCELLM cells, NLAYM layers
// and NCMAX constituents.
void allocate_transport_fields();

}  // namespace tamo

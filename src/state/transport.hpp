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
extern IArr2 LUPU;  // (L, K) upwind cell of the west face: L-1 for eastward flow, else L
extern IArr2 LUPV;  // (L, K) upwind cell of the south face: LSCELL(L) for northward flow, else L
extern IArr2 KUPW;  // (L, K) upwind layer of the top of layer K: K for upward flow, else K+1

// Net source and sink mass flux of the constituent last advected
// (concentration x m3/s, positive into the cell), (L, K).
extern RArr2 FQSRC;

// Elimination factors of the implicit vertical solves, (L, K); shared by
// every column solve of the model and holding nothing between calls.
extern RArr2 GAMVD;

// ---- Sediment schedule of the transport step -------------------------------
inline float DTSEDSUM = 0.0f;  // time since the last sediment and toxic step (s)
inline float DTTOXSUM = 0.0f;  // time since the last bed-toxic solve (s)

// ---- Work arrays of one transport call (main thread), (L, K) ---------------
extern RArr2 FQSRCIN;  // inflowing source mass flux
extern RArr2 QSRCIN;   // inflowing source volume flow (m3/s)
extern RArr2 QSRCOUT;  // outflowing sink volume flow (m3/s, negative)
extern RArr1 VDPIVOT;  // (L) reciprocal pivot of the vertical solve
extern RArr1 VDLOWER;  // (L) lower coefficient of the current layer of the vertical solve

// ---- Alternative advection schemes (options 4 and 5) -----------------------
// Courant numbers of the step-averaged flows, split into their positive and
// negative parts: west faces CRUPOS/CRUNEG, south faces CRVPOS/CRVNEG
// (L, K), interfaces CRWPOS/CRWNEG (L, 0..KC), 0 at the bed and surface.
// The reversal flags are 0 where the two opposite faces of a cell carry
// flows of opposite sign, else -1: UREVS (west/east), VREVS (south/north),
// WREVS (bottom/top of the layer). All nine are 0 at the dummy cells.
extern RArr2 CRUPOS, CRUNEG, CRVPOS, CRVNEG, CRWPOS, CRWNEG, UREVS, VREVS, WREVS;
// Work fields of one call of the schemes, (L, K): the old level after one
// inner update in x, y or z, and the face fields whose upwind values give
// the x, y and vertical fluxes.
extern RArr2 COSCX, COSCY, COSCZ, COSFXF, COSFYF, COSFZF;
// Implicit advection: coefficients of the west, east, south, north, lower
// and upper neighbour of each row divided by its diagonal, and the residual
// (then the correction) of each row, (L, K). Sized at the first call.
extern RArr2 ACW, ACE, ACS, ACN, ACB, ACT, ARES;

// Sizes the fields above and the flux store for NCELLM cells, NLAYM layers
// and NCMAX constituents; the fields of the alternative schemes only when a
// class uses one (IADVALT = 1).
void allocate_transport_fields();
// Sizes the upwind tables LUPU, LUPV, KUPW by the switches of their readers
// (upwind_tables_needed()), or leaves them without storage.
void allocate_upwind_tables();
// Sizes the Courant numbers and work fields of the alternative schemes.
void allocate_alternative_advection_fields();

}  // namespace tamo

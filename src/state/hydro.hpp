// Hydrodynamic state of the external mode: water depths, the surface
// potential, the five-point free-surface system, the solver copy of that
// system with the solvers' work vectors and results, the red-black form of
// the system, and the sub-grid channel links.
//
// Per-cell arrays hold one slot per cell L = 1..LC (cell 1 and cell LC are
// the dummy cells); only the water cells L = 2..LA are computed.
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Depths and surface potential -----------------------------------------
extern RArr1 HP;      // total water depth at the cell centre (m), newest level
extern RArr1 HU, HV;  // water depth at the west and south face (m)
// Surface potential G*(HP + BELV) (m2/s2), the unknown of the free-surface
// system: the solvers' initial guess on entry and the solution on return.
// P(1) and P(LC) must hold finite values (they meet zero coefficients).
extern RArr1 P;
extern RArr1 P1;                // surface potential of the previous level (m2/s2)
extern RArr1 H1P, H2P;          // cell water depth one and two levels back (m)
extern RArr1 H1U, H1V;          // face depths of the previous level (m)
extern RArr1 RHP, RHU, RHV, RH1U, RH1V;  // 1/HP, 1/HU, 1/HV, 1/H1U, 1/H1V (1/m)
extern RArr1 HPWQ, HPWQ1;       // depths of the water-quality transport step, present and previous (m)
extern RArr1 HPCOR;             // water depth at a corner of the cell (m)
// Bottom-layer velocity across the face: U at the V face and V at the U face
// (m/s), new and previous level.
extern RArr1 VATU, UATV, V1ATU, U1ATV;

// ---- Face flows and velocities, three kept levels (1 one back, 2 two back)
extern RArr1 UHDYE, UHDY1E, UHDY2E;  // depth-integrated U-face flow (m3/s)
extern RArr1 VHDXE, VHDX1E, VHDX2E;  // depth-integrated V-face flow (m3/s)
extern RArr1 FUHDYE, FVHDXE;         // explicit face-flow terms of the external mode
extern RArr2 U, U1, U2;              // (L, K) layer velocity along I at the U face (m/s)
extern RArr2 V, V1, V2;              // (L, K) layer velocity along J at the V face (m/s)
extern RArr2 UHDY, UHDY1, UHDY2;     // (L, K) layer flow through the U face per layer fraction (m3/s)
extern RArr2 VHDX, VHDX1, VHDX2;     // (L, K) the same through the V face
extern RArr2 W, W1, W2;              // (L, 0..KC) vertical velocity at the interfaces (m/s)
extern RArr1 UHE, VHE;               // depth-integrated flow per unit width of the U and V face (m2/s)

// ---- Wet/dry state and groundwater ----------------------------------------
extern FArray<bool, 1> WETMASK;  // the cell takes part in the computation
extern RArr1 QDRYLOSS;           // volume the wet/dry adjustment removes from the cell (m3/s)
extern IArr1 IDRY;               // dry-cell flag of the wetting and drying logic
// Wet/dry state of the two-level wet/dry solvers, per cell: the wet mask (1
// active, 2 set by the negative-depth check, 0 inactive), the state the
// advection, momentum, turbulence and sediment routines read (-1 where the
// mask is 0, 0 where it is positive), and the count of consecutive steps in
// which all four faces of the cell were closed.
extern IArr1 IWETMASK, IWETSTATE, NFCLOSED;
extern RArr1 LMAPFLD;            // per-cell field that the letter-map printer draws (work field)
extern RArr1 LMAPFLD2;           // second per-cell work field of the run summary
inline int IGWATER = 0;          // groundwater exchange switch ("GWATER.INP")
inline float GWINIVAL = 0.0f;    // first groundwater parameter (m): BELAGW = BELV - GWINIVAL
inline float GWCOEF1 = 0.0f;     // groundwater exchange coefficients of the external mode ("GWATER.INP")
inline float GWCOEF2 = 0.0f;
extern IArr1 IGWMAP;             // groundwater series of the cell ("GWMAP.INP")
extern RArr1 GWMAPFAC;           // factor on that series
extern RArr1 AGWELV, AGWELV1, AGWELV2;  // groundwater surface elevation, present and two earlier levels (m)
// Volume rates of the step (m3/s) when the groundwater exchange is on:
// surface-water evaporation, groundwater evaporation, infiltration and the
// exchange with the groundwater layer.
extern RArr1 EVAPQ, GWEVAPQ, INFILQ, QGWEXCH;

// ---- Volume-elevation table of wetting and drying, row M = 1..NSURFEL+1 ---
inline int NSURFEL = 0;       // cells in the table (water cells whose surface is not prescribed)
extern IArr1 LSURFEL;         // cell of row M, in ascending bottom elevation (M = 1..NSURFEL)
extern RArr1 BELSURF;         // level surface elevation of row M (m)
extern RArr1 ASURFEL;         // plan area wetted with the surface at BELSURF (m2)
extern RArr1 VOLSEL;          // volume stored below that surface (m3)
inline float VOLTOT = 0.0f;   // water volume of the table cells (m3)
inline float VOLTOT0 = 0.0f;  // its start-of-run value (m3)
inline float VOLWET = 0.0f;   // the part of VOLTOT in cells deeper than HDRYTH (m3)
inline float SELVOL = 0.0f;   // level surface elevation that holds VOLTOT (m)
inline float ASURVOL = 0.0f;  // wetted plan area at SELVOL (m2)

// ---- Body forces ("FBODY.INP"), per cell and layer -------------------------
extern RArr2 FBODYX, FBODYY;    // (L, K) body force along I and along J
extern RArr1 FBODYXC, FBODYYC;  // per-cell companions read from "FBODY.INP"

// ---- Five-point free-surface system, as the external step assembles it ----
// CS(L)*P(LSCELL(L)) + CW(L)*P(L-1) + CC(L)*P(L) + CE(L)*P(L+1)
//   + CN(L)*P(LNCELL(L)) = FP(L); coefficients in m2/s, right side m4/s3.
extern RArr1 CC, CS, CW, CE, CN, FP;
extern RArr1 CCI;  // 1/CC
// Start-up form of the system in the red-black order (formed once from the
// static geometry): each coefficient times the reciprocal centre
// coefficient, at position n of LRED (R) and m of LBLACK (B). Sized and
// filled by the initial free-surface system (control/surface.cpp); empty in
// runs that form no start-up system (ISOLVER = 9, transport only).
extern RArr1 CSR, CWR, CER, CNR, CSB, CWB, CEB, CNB;
extern RArr1 CGSR, CGWR, CGER, CGNR, CGSB, CGWB, CGEB, CGNB;

// ---- Solver copy of the system, filled just before a solver is called ----
// In the scaling the solver option chooses; CGCCI = 1/CGCC is the Jacobi
// preconditioner. The equation of water cell L is
// CGCC*P(L) + CGCS*P(LS) + CGCW*P(L-1) + CGCE*P(L+1) + CGCN*P(LN) = CGFP.
extern RArr1 CGCC, CGCS, CGCW, CGCE, CGCN, CGFP, CGCCI;
// Work vectors of the conjugate-gradient solvers: residual, search
// direction, and the system applied to the search direction. Only slots
// 2..LA are written; slots 1 and LC of CGDIR stay zero.
extern RArr1 CGRES, CGDIR, CGADIR;

// Results of the last solve.
inline int ITER = 0;    // iterations done
inline float RSQ = 0.0f;  // residual measure of the solve (see each solver)

// ---- Red-black form of the system ------------------------------------------
// Entries numbered by position in the colour lists LRED (red, 1..NRED) and
// LBLACK (black, 1..NBLACK) of the grid tables; every equation is scaled to
// a unit coefficient of its own value. The solution vectors have bounds
// 0..count+1: the colour neighbour tables use 0 (land, or a same-colour
// connection) and count+1 (no neighbour of the other colour), and both
// spare entries hold zero.
extern RArr1 PRED, PBLACK;    // surface potential of the red / black cells
extern RArr1 FPRED, FPBLACK;  // right sides, positions 1..count
// Coefficients of the south, west, east and north neighbours: set 2 for
// two-level passes, set 3 for three-level passes.
extern RArr1 CSRED2, CWRED2, CERED2, CNRED2, CSBLK2, CWBLK2, CEBLK2, CNBLK2;
extern RArr1 CSRED3, CWRED3, CERED3, CNRED3, CSBLK3, CWBLK3, CEBLK3, CNBLK3;

// Cross-section geometry of the one-dimensional channel network, looked up
// from the section tables: a cell of type 6 (flow along I) holds the X
// values, one of type 7 (flow along J) the Y values.
extern RArr1 ACHY, ACHX;      // flow area of the cell at the new level (m2)
extern RArr1 ACHY1, ACHX1;    // flow area at the depth one level back (m2)
extern RArr1 PCHX, PCHY;      // wetted perimeter at the new level (m)
extern RArr1 BWCHX, BWCHY;    // width over which the wind acts (m), fixed at set-up
extern RArr1 BTOPCH;          // top width of the cell, dA/dh of its table segment (m)
// Flow area at the start and at the end of a transport step (m2): the
// volume weight of the channel advection.
extern RArr1 ACHSTART, ACHNEW;
extern RArr1 RACHNEW;  // 1/ACHNEW (1/m2)
// Face geometry: area (m2), wetted perimeter and wind width (m) at the west
// face of an east-west cell (U) and the south face of a north-south cell (V).
extern RArr1 ACHU, ACHV, PCHU, PCHV, BWCHU, BWCHV;

}  // namespace tamo

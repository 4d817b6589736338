// Three-dimensional flow: the explicit momentum terms of the two-level
// passes, the horizontal eddy viscosity and its diffusion terms, the bottom
// drag coefficients, the layer-velocity solve and its Courant maxima.
//
// Face fields belong to the west (U) or south (V) face of cell L; layer
// fields run K = 1..KC, interface fields K = 1..KS (interior interfaces).
// Momentum terms are face-integrated momentum fluxes, velocity times flow
// (m4/s2).
#pragma once

#include "platform/farray.hpp"

namespace tamo {

// ---- Explicit momentum terms of a two-level pass --------------------------
extern RArr2 CORCUR;          // (L, K) Coriolis-curvature coefficient of the cell (m3/s)
extern RArr2 CORFU, CORFV;    // (L, K) Coriolis-curvature forces at the U and V face (m4/s2)
extern RArr1 CORFUE, CORFVE;  // their depth integrals, open faces only
// (L, K) all other explicit terms at the U and V face, counted as losses:
// advection, jet momentum, vegetation drag, diffusion, body forces, the
// non-hydrostatic gradient (m4/s2).
extern RArr2 EXFU, EXFV;
extern RArr1 EXFUE, EXFVE;    // their depth integrals, open faces only
extern RArr2 BCFU, BCFV;      // (L, K = 1..KS) baroclinic force across interface K (m4/s2)
inline bool BCFZERO = false;  // BCFU, BCFV known to be +0 in cells 2..LA (set by the force routine)
// (L, K) vegetation: the bottom-drag routine's resistance coefficients on
// entry to the momentum terms, the layer drag terms (m4/s2) after them.
extern RArr2 VEGFU, VEGFV;
extern RArr1 VEGFUE, VEGFVE;  // depth-mean vegetation drag rate of the face (1/s)
extern RArr2 PNHYDS;          // (L, K) non-hydrostatic kinematic pressure (m2/s2)
extern RArr2 DPNHDZ;          // (L, K) its derivative across the layers, per unit sigma
extern RArr2 WPHYS, WPHYS1;    // (L, K = 0..KC) vertical velocity through interface K in space, now and one pass back (m/s)
inline float CFMAX = 0.0f;    // largest Coriolis-curvature frequency of the step (1/s)
// Depth-mean Coriolis forces of the diagonally scaled solver generation
// (solver option 14), which no external pass of this model accepts: kept
// at zero.
extern RArr1 CORFUD, CORFVD;
// (L, K) previous-step copies of CORFU, CORFV for the layer-transport
// predictor, which no driver calls: kept at zero.
extern RArr2 CORFU1, CORFV1;
// (L, K) the derivative of the non-hydrostatic pressure across the layers
// under the name of the three-level passes.
inline RArr2& PNHDZ = DPNHDZ;
// Courant numbers of the corner-transport upwind advection (IMOMOPT 9),
// dimensionless: (L, K) at the cell centre (UCTR, VCTR, WCTR) and the
// south-west corner (UCOR, VCOR, WCOR); (L, 0..KC) on the interfaces at the
// U face (UABU, VABU, WABU) and the V face (UABV, VABV, WABV).
extern RArr2 UCTR, VCTR, WCTR, UCOR, VCOR, WCOR;
extern RArr2 UABU, VABU, WABU, UABV, VABV, WABV;

// ---- Horizontal eddy viscosity and momentum diffusion ----------------------
extern RArr2 TENRATE;         // (L, K) tension strain rate at the cell centre (1/s)
extern RArr2 DVDYCEN;         // (L, K) dv/dy at the cell centre (1/s)
extern RArr2 SHRRATE;         // (L, K) shear strain rate at the south-west corner (1/s)
extern RArr2 DVDXCOR;         // (L, K) dv/dx at the south-west corner (1/s)
extern RArr2 AHCORN;          // (L, K) horizontal eddy viscosity at the south-west corner (m2/s)
// (L, K) finished horizontal diffusion terms (m4/s2): normal and shear
// stress parts of the U face (UX, UY) and of the V face (VX shear, VY normal).
extern RArr2 HDFUX, HDFUY, HDFVX, HDFVY;

// ---- Bottom drag ------------------------------------------------------------
extern RArr1 FRICU, FRICV;      // bottom friction factor of the U and V face (m/s)
extern RArr1 STBXINI, STBYINI;  // start-up drag multipliers of the faces
extern RArr1 CHFRIC;            // (M = 1..NMDCH) friction coefficient of a sub-grid channel link
inline float BFEXPWT = 1.0f;    // explicit weight of the bottom friction in the external solve
inline float BFIMPWT = 0.0f;    // implicit weight
inline float VELFMIN = 1.0e-12f;  // smallest speed of the friction-balance face flows (m/s)
inline float CDLIMFAC = 0.5f;   // factor of the stability limit of the drag coefficients
inline int ITAUBFST = 1;        // 1 until the bottom drag has made its first call

// ---- Courant numbers ----------------------------------------------------------
extern RArr2 CFLU, CFLV, CFLW, CFLC;  // (L, K) running maxima over the run
extern IArr1 NCFLMIN;                 // passes in which the cell held the smallest stable step
inline bool CFLNOTED = false;         // a two-level run has logged that it makes no Courant report

// Allocates the fields above once the cell and layer counts are known.
void allocate_flow_fields();

}  // namespace tamo

// Explicit momentum forcing of the two-time-level passes and the horizontal
// eddy viscosity.
#pragma once

namespace tamo {

// Explicit layer forces EXFU, EXFV, Coriolis-curvature forces CORFU, CORFV,
// baroclinic forces BCFU, BCFV and their depth integrals for a two-level
// pass, and the shear-equation right-hand sides SHRFU, SHRFV left in the
// calling thread's first scratch block for CALUVW; explicit (CALEXP2T) and
// implicit-in-time (CALIMP2T) forms.
void CALEXP2T();
// The same on generalized vertical layers: face flows and forces scaled by
// the face layer scales GVCSCU, GVCSCV, layers below a face's bottom
// active layer left out.
void CALEXP2TGVC();
void CALIMP2T();

// The same outputs for one pass of the three-time-level sigma driver:
// ISTL = 3 a leapfrog pass over 2 DT, ISTL = 2 the two-level correction
// pass over DT. CALEXP: first-order upwind or centred advection by IMOMOPT
// 0, 1, 2 with jets, vegetation, body forces and the non-hydrostatic
// gradient, face switches applied; CALEXP2: the reduced upwind form of
// IMOMOPT 5 and 6; CALEXP9: corner-transport upwind advection with the
// momentum Courant report "CFLMOM.OUT".
void CALEXP(int ISTL);
void CALEXP2(int ISTL);
// CALEXP2's forcing with CALEXP's advection options (IMOMOPT 0, 1, 2 in a
// leapfrog pass): a member no driver selects.
void CALEXP1(int ISTL);
// CALEXP's schemes with jets, vegetation and diffusion, no face switches,
// body forces or non-hydrostatic gradient, the curvature metric from the
// face widths and the baroclinic force over the static depth: an
// alternative member no driver selects.
void COSEXP(int ISTL);
// CALEXP on generalized vertical layers (IMOMOPT 0, 1, 2): transports,
// Coriolis factor, body forces and interface shear over each face's
// stretched active layers, the layer forces masked to the active face
// layers (SUBK1, SVBK1), the depth integrals taken at the open faces, the
// baroclinic force in the generalized form of IMOMALT = 0.
void CALEXPGVC(int ISTL);
void CALEXP9(int ISTL);
// The layer-transport predictor of the three-level passes, a member no
// driver selects: the layer transports per unit width advanced over the
// pass (friction, Coriolis-curvature, previous surface slope and buoyancy,
// upwind advection with IMOMOPT >= 4 an antidiffusive sweep, waves), their
// depth sums as the explicit face flows EXFUE, EXFVE (m3/s) and the shear
// right-hand sides from the predicted layer differences.
void CALEXP3(int ISTL);
// Explicit forcing of the one-dimensional channel network: upwind momentum
// advection (of U1, V1 when ISTL = 3, else of U, V) by the present flows,
// horizontal diffusion and, with IWAVEOPT >= 2, the ramped wave force.
void CALEXP1D(int ISTL);

// Non-hydrostatic kinematic pressure PNHYDS of the layers from the vertical
// momentum balance of the pass, time-filtered; called by CALUVW.
void CALPNHS();
// Momentum the sub-grid channel links carry from their donor cells to
// their receivers, taken from and given to the layer terms EXFU, EXFV;
// run by CALEXP2T when IMDCHAN = 3.
void subgrid_channel_momentum();

// Baroclinic forces BCFU, BCFV at the interior interfaces by the form
// IMOMALT selects, with the time weights of IAB2T for the basic form.
void baroclinic_forcing();
// The same combined with the kept forces as wo BCF + wn force (a
// three-level pass passes WTL2, WTL1).
void baroclinic_forcing(float wo, float wn);
// The basic form with the bed height of a cell taken as minus its static
// depth, combined as wo BCF + wn force.
void baroclinic_forcing_static_bed(float wo, float wn);
// The force on generalized vertical layers: IMOMALT 0 the basic form on the
// stretched layers (extrapolated as option 0 is), 1 and 2 the sigma forms;
// with weights, combined with the kept force as wo BCF + wn force (a
// three-level pass passes WTL2, WTL1).
void baroclinic_forcing_gvc();
void baroclinic_forcing_gvc(float wo, float wn);
// The two-level force (baroclinic_forcing(), or with gvc
// baroclinic_forcing_gvc()) shared by the team of an enclosing parallel
// region: every thread of it calls this, and it ends in a barrier. With
// fresh the forces are formed as if the kept ones had been cleared to +0
// in cells 2..LA (which they need not be).
void baroclinic_forcing_in_team(bool gvc, bool fresh = false);
// The same with the kept force weighted, wo BCF + wn force (a three-level
// pass passes WTL2, WTL1); with static_bed the basic form with the bed
// height taken as minus the static depth.
void baroclinic_forcing_in_team(bool gvc, float wo, float wn, bool static_bed);
// Horizontal strain rates, eddy viscosities AHCELL, AHCORN and the finished
// diffusion terms HDFUX, HDFUY, HDFVX, HDFVY that the next momentum forcing
// subtracts.
void CALHDIFF();

// Stops before the first pass of a two-level run on controls the flow
// routines cannot honour: momentum option 3 or 4, or the wall law of the
// horizontal viscosity without a positive coefficient and wall roughness.
void check_two_level_flow_controls();
// Stops a three-level run whose momentum option has no three-level routine
// (any but 0, 1, 2, 5, 6 and 9), or whose wall shear cannot be formed.
void check_three_level_flow_controls();

// Slots of the shear right-hand sides in the first scratch block:
// SHRFU(L, K) is slab shear_u_base() + K, SHRFV(L, K) slab
// shear_v_base() + K, K = 1..KS.
int shear_u_base();
int shear_v_base();

}  // namespace tamo

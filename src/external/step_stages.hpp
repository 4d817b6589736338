// Stages shared by the external-mode steps of both time schemes: the
// withdrawal limit with infiltration and evaporation before the solve, the
// shift of the time levels, and the soil-water table after the solve.
#pragma once

#include "platform/farray.hpp"

namespace tamo::external_detail {

// The older level of a pass, depths and face transports, that continuity
// starts from.
struct OldLevel {
  const RArr1 &h, &u, &v;
};

// "FUV", "EQCOEF", "EQTERM" and "FP" files of the pass removed (the
// step-1 and step-2 copies at those steps).
void delete_dumps();

// Depth integrals of the buoyancy (CALEBI), then the baroclinic forcing of
// every face, wo kept + wn new, in BAROEXU, BAROEXV (FBUOYU, FBUOYV), with
// the surface-slope part of the depth-difference term in the conductances
// GCONDBU, GCONDBV.
void buoyancy_face_forcing(float wo, float wn);

// Explicit face transports FUHDYE, FVHDXE over a pass of dt (s): the old
// transports qu, qv, half the old surface gradient of the potential p0 on
// the face depths hu, hv (hdt = dt/2 of it), and the stresses, Coriolis,
// baroclinic and advective terms.
void explicit_face_transports(float dt, float hdt, const RArr1& qu, const RArr1& qv,
                              const RArr1& p0, const RArr1& hu, const RArr1& hv);

// Implicit damping factors RFRICU, RFRICV of the faces by bottom friction
// (linearised on the bottom-layer speed), vegetation and assimilation,
// applied to the explicit transports; without drag only the assimilation
// damping 1/(1 + UVDAIMPU), and the transports are left as they are.
void friction_factors(float dt, bool drag);

// Face switches and baroclinic factors back to their start-up values, both
// faces of every water cell (the east and north faces of the last column
// and row too); right sides cleared.
void restore_faces_and_clear();

// Right side: the storage of the old potential p0 and half the old
// divergence of qu, qv added to FPEXPL; then FP from FPEXPL, the explicit
// transports, the sources and the soil-water losses.
void old_level_continuity(float dt, const RArr1& p0, const RArr1& qu, const RArr1& qv);
void right_side();
void dump_fp(int istl);

// Coefficients of the interior cells over a pass of dt on the face depths
// hu, hv.
void coefficients(float dt, const RArr1& hu, const RArr1& hv);

// Couplings of interior cells to prescribed boundary cells (flag 0, and a
// negative flag when negative_prescribes) removed: their values are on the
// right side already.
void remove_prescribed_couplings(bool negative_prescribes);

// The smallest diagonal, CGFP = FP, the prescribed couplings removed, unit
// dummy diagonals; a non-positive or not-a-number smallest diagonal is
// reported (the last cell of equal smallest values), dumped to
// "EQCOEFNEGDIA.OUT" with the face depths hu, hv, and stops the run after
// the crash dump.
float finish_system(int istl, const RArr1& hu, const RArr1& hv, bool negative_prescribes);
[[noreturn]] void non_positive_diagonal(int lmin, int istl, const RArr1& hu, const RArr1& hv);

// The system in the form the solver option asks for: divided by the
// smallest diagonal (9, 9999), or symmetrically by the diagonal (99), with
// the starting potential scaled alike.
void solver_copies(float ccmin);

// "EQCOEF" and "EQTERM" dumps of the solved system (face depths hu, hv).
void dump_equation(int istl, const RArr1& hu, const RArr1& hv);

// New transports from the solved potential on the face depths hu, hv, then
// the depths by continuity from the older level o with the mean of its
// transports and the new ones, P from the depths.
void transports_and_continuity(float dt, float hdt, const RArr1& hu, const RArr1& hv,
                               const OldLevel& o);

// Face depths from the cell depths, a stop on a zero or non-finite depth of
// a cell or an open face (the face depths of the surface gradient hu, hv in
// its "EQTERM.OUT"), and the reciprocals (0 at a closed face of depth 0).
void face_depths(int istl, const RArr1& hu, const RArr1& hv);

// Largest and smallest continuity residual of the pass (m3/s) over dt from
// the older level o, with their cells, to the console.
void divergence_report(float dt, const OldLevel& o);

// Saturation vapour pressure (mb) at water temperature T (deg C), and the
// evaporation rate of cell L (m/s) from its transfer coefficient, wind and
// vapour pressures.
float saturation_vapour(float T);
float evaporation_rate(int L);

// Removes from QSUME the part of a withdrawal the cell cannot give over a
// step dt (s) above HDRYTH of its previous depth H1P, taken from the layer
// sources QSUM in proportion to DZC; with soil water (IGWATER > 0) first
// forms the infiltration INFILQ and surface evaporation EVAPQ (m3/s).
// IGWATER < 0: nothing.
void withdrawal_limit(float dt);

// The present level of depths, transports, P, face velocities and the
// groundwater surface becomes the previous one, the previous one the one
// before; P stays as the first guess of the solve.
void level_shifts();

// Soil water after the solve: evaporation taken from the surface layer and
// infiltration from the bottom layer; the groundwater surface AGWELV raised
// from its level before the step (before) by the infiltration, capped at
// the bed, then lowered by the groundwater evaporation GWEVAPQ down to
// BELAGW.
void soil_water(float dt, const RArr1& before);

}  // namespace tamo::external_detail

// Stages of the two-time-level free-surface steps, shared by the plain step
// and its wet/dry twin (and, for the withdrawal limit, level shift and soil
// water, by the three-level passes): each is one or a few sweeps over the
// water cells 2..LA, threaded above kThreadCells with static schedules, so
// that any thread count gives the same bits.
#pragma once

#include "external/eqdump.hpp"
#include "platform/farray.hpp"

namespace tamo::external_detail {

// Cell loops thread only above this many cells (below it the fork costs
// more than the loop).
inline constexpr int kThreadCells = 4096;
inline constexpr int kLevel = 2;  // time level of the two-level step, for the solvers and checks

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
// The same for the two-level step: the new term extrapolated from the old
// one when IAB2T = 1 (wo, wn = -1/2, 3/2), else new alone.
void two_level_buoyancy_forcing();
// The same on generalized vertical layers (CALEBIGVC): each face reads the
// integrals of both cells at its bottom active layer KGVCU (KGVCV), the
// depth differences are those of the stretched columns GVCSCL HP, and the
// force is scaled by the face's layer scale GVCSCU (GVCSCV). The
// surface-slope part enters the conductances GCONDBU, GCONDBV as on sigma
// layers.
void two_level_buoyancy_forcing_gvc();
// The generalized-vertical force combined as wo kept + wn new (a
// three-level pass passes WTL2, WTL1).
void buoyancy_face_forcing_gvc(float wo, float wn);

// HUOLD, HVOLD = HU, HV: the face depths the surface gradient of the
// two-level step is taken on.
void save_face_depths();

// Explicit face transports FUHDYE, FVHDXE over a pass of dt (s): the old
// transports qu, qv, half the old surface gradient of the potential p0 on
// the face depths hu, hv (hdt = dt/2 of it), and the stresses, Coriolis,
// baroclinic and advective terms, with the face switches as they stand.
void explicit_face_transports(float dt, float hdt, const RArr1& qu, const RArr1& qv,
                              const RArr1& p0, const RArr1& hu, const RArr1& hv);

// Implicit damping factors RFRICU, RFRICV of the faces by bottom friction
// (linearised on the bottom-layer speed), vegetation and assimilation,
// applied to the explicit transports; without drag only the assimilation
// damping 1/(1 + UVDAIMPU), and the transports are left as they are.
// With gvc the bottom velocity is that of the face's bottom active layer.
void friction_factors(float dt, bool drag, bool gvc = false);

// Face switches SUB, SVB and baroclinic factors HWFACU1, HWFACV1 back to
// their start-up values, both faces of every water cell (the east and north
// faces of the last column and row too); right sides FP, FPEXPL cleared.
void restore_faces_and_clear();

// The part of the right side that no face switch changes, into FPEXPL:
// the storage of the old potential p0 and half the old divergence of qu,
// qv.
void old_level_continuity(float dt, const RArr1& p0, const RArr1& qu, const RArr1& qv);
// The right side FP: FPEXPL, the divergence of the switched explicit
// transports, the sources and the soil-water losses.
void right_side();
void dump_fp(int istl);

// The part of the two-level step before the first solve that no face
// closing of the step changes: explicit transports on HUOLD, HVOLD (with the
// switches as they stand) and "FUV.OUT", friction factors, switches restored
// and right sides cleared, open-boundary equations, withdrawal limit, level
// shifts and the storage part of the right side.
// With gvc the friction and the withdrawal limit of generalized vertical
// layers.
void fixed_terms(float dt, bool gvc = false);

// Coefficients CS, CW, CE, CN, CC of the cells with a free surface over a
// pass of dt on the face depths hu, hv, from the face switches as they
// stand.
void coefficients(float dt, const RArr1& hu, const RArr1& hv);

// Couplings of interior cells to prescribed boundary cells (flag 0, and a
// negative flag when negative_prescribes) removed: their values are on the
// right side already.
void remove_prescribed_couplings(bool negative_prescribes);

// The smallest CC over 2..LA (from 1e18), lmin its cell (the last of equal
// values).
float smallest_diagonal(int& lmin);

// The smallest diagonal, CGFP = FP, the prescribed couplings removed, unit
// dummy diagonals; a non-positive or not-a-number smallest diagonal stops
// the run (non_positive_diagonal).
float finish_system(int istl, const RArr1& hu, const RArr1& hv, bool negative_prescribes);
// A non-positive diagonal cannot be solved: the cell reported, the system
// dumped to "EQCOEFNEGDIA.OUT" with the face depths hu, hv, the crash dump
// written, the run stopped.
[[noreturn]] void non_positive_diagonal(int lmin, int istl, const RArr1& hu, const RArr1& hv);

// The system in the form the solver option asks for: divided by the
// smallest diagonal (9, 9999), or symmetrically by the diagonal (99), with
// the starting potential scaled alike.
void solver_copies(float ccmin);

// "EQCOEF" (with the tail after its cell records) and "EQTERM" dumps of the
// solved system (face depths hu, hv), with their copies.
void dump_equation(int istl, const RArr1& hu, const RArr1& hv, const DumpTail& eqcoef_tail = {});

// New transports UHDYE, VHDXE, UHE, VHE from the solved potential on the
// face depths hu, hv, then the depths by continuity from the older level o
// with the mean of its transports and the new ones (P-following at
// prescribed cells), P = G (HP + BELV).
void transports_and_continuity(float dt, float hdt, const RArr1& hu, const RArr1& hv,
                               const OldLevel& o);

// HU, HV: area-weighted means of the cell depths on each face; with gvc
// the stretched cell depths GVCSCL HP over the stretched face areas (face
// area times GVCSCU, GVCSCV), so that a face takes the active depth of its
// shallower side.
void face_depth_means(bool gvc = false);
// Face depths from the cell depths, a stop on a zero or non-finite depth of
// a cell or an open face (the face depths of the surface gradient hu, hv in
// its "EQTERM.OUT"), and the reciprocals (0 at a closed face of depth 0).
void face_depths(int istl, const RArr1& hu, const RArr1& hv, bool gvc = false);

// The conjugate-gradient solve of the prepared system on the thread count
// max(NDM, NTHRQ): two or more threads CONGRAD_PAR, otherwise CONGRAD (a
// count of 0 solves serially); the diagonally scaled system (ISOLVER 99)
// scaled back.
void threaded_solve();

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
// With gvc the cut is spread over the active layers KGVCP..KC with the
// stretched thicknesses GVCSCL DZC.
void withdrawal_limit(float dt, bool gvc = false);

// The present level of depths, transports, P, face velocities and the
// groundwater surface becomes the previous one, the previous one the one
// before; P stays as the first guess of the solve.
void level_shifts();

// The surface system scaled symmetrically to a unit diagonal for the
// conjugate gradient: CGCS = CS / sqrt(CC CC(LS)) and the other faces
// alike, CGFP = FP / sqrt(CC), CGCC = CGCCI = 1, the dummy cells a unit row
// with no couplings; with scale_guess the starting potential P is scaled
// to sqrt(CC) P as well. symmetric_unscaling takes the solution back to P.
void symmetric_scaling(bool scale_guess);
void symmetric_unscaling();

// Soil water after the solve: evaporation taken from the surface layer and
// infiltration from the bottom layer; the groundwater surface AGWELV raised
// from its level before the step (before) by the infiltration, capped at
// the bed, then lowered by the groundwater evaporation GWEVAPQ down to
// BELAGW.
// With gvc the infiltration leaves the bottom active layer KGVCP.
void soil_water(float dt, const RArr1& before, bool gvc = false);

}  // namespace tamo::external_detail

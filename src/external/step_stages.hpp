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
inline constexpr int kLevel = 2;  // time level passed to the solvers and checks

// The equation dumps deleted (IEQDUMP = 1), their step-1 and step-2 copies
// at those steps.
void delete_dumps();

// Buoyancy integrals and the external baroclinic forcing BAROEXU, BAROEXV
// of the faces, with the surface-slope part in the conductances GCONDBU,
// GCONDBV (see README.md).
void baroclinic_forcing();

// HUOLD, HVOLD = HU, HV: the face depths the surface gradient of the step
// is taken on.
void save_face_depths();

// Explicit transports FUHDYE, FVHDXE of the faces (m3/s): old transport,
// half the old surface gradient, stresses, Coriolis, baroclinic and
// advective terms, with the face switches as they stand.
void explicit_transports(float dt, float hdt);
void dump_fuv();

// Implicit damping factors RFRICU, RFRICV of bottom friction (linearised on
// the bottom-layer speed of the previous step), vegetation and
// assimilation, applied to the explicit transports.
void friction_factors(float dt);

// Face switches SUB, SVB and baroclinic factors HWFACU1, HWFACV1 back to
// their start-up values (the north faces of the last row too); right sides
// FP, FPEXPL cleared.
void restore_faces_and_clear();

// The part of the right side that no face switch changes, into FPEXPL:
// storage of the old surface and half the old divergence.
void storage_right_side(float dt);
// The right side FP: FPEXPL, the divergence of the switched explicit
// transports and the sources.
void right_side();
void dump_fp();

// The part of the step before the first solve that no face closing of the
// step changes: explicit transports (with the switches as they stand) and
// "FUV.OUT", friction factors, switches restored and right sides cleared,
// open-boundary equations, withdrawal limit, level shifts and the storage
// part of the right side.
void fixed_terms(float dt);

// Coefficients CS, CW, CE, CN, CC of the cells with a free surface, from
// the face switches as they stand.
void coefficients(float dt);

// Couplings of interior cells to prescribed boundary cells removed (their
// values are on the right side already).
void remove_prescribed_couplings();

// The smallest CC over 2..LA (from 1e18), lmin its cell (the last of equal
// values).
float smallest_diagonal(int& lmin);

// A non-positive diagonal cannot be solved: the cell reported, the system
// dumped to "EQCOEFNEGDIA.OUT", the crash dump written, the run stopped.
[[noreturn]] void non_positive_diagonal(int lmin);

// The solver copy CGCC..CGFP, CGCCI: divided by the smallest diagonal
// (ISOLVER 9, 9999), or symmetrically by the diagonal (99) with P scaled
// alike.
void solver_copies(float ccmin);

// "EQCOEF.OUT" (with the tail after its cell records) and "EQTERM.OUT",
// with their copies.
void dump_equation(const DumpTail& eqcoef_tail);

// New face transports UHDYE, VHDXE, UHE, VHE from the solved P, then HP by
// continuity with the mean of the old and new transports (P-following at
// prescribed cells) and P = G (HP + BELV).
void transports_and_continuity(float dt, float hdt);

// HU, HV: area-weighted means of the cell depths on each face.
void face_depth_means();
// The face depths, the stop on a zero or non-finite depth, the reciprocals.
void face_depths();

// The continuity-residual lines of the step.
void divergence_report(float dt);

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

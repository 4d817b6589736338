// Stages of the two-time-level free-surface steps, shared by the plain step
// and its wet/dry twin (and, for the withdrawal limit, level shift and soil
// water, by the three-level passes): each is one or a few sweeps over the
// water cells 2..LA, threaded (surface_team) with static schedules, so that
// any thread count gives the same bits.
#pragma once

#include "external/eqdump.hpp"
#include "platform/farray.hpp"
#include "state/run_threads.hpp"

namespace tamo::external_detail {

// Cell loops thread only above this many cells (below it the fork costs
// more than the loop).
inline constexpr int kThreadCells = 4096;
// Whether a loop over `cells` cells runs on the team: above kThreadCells,
// or where the layered members of the pass run on theirs (layered_team).
// Those leave the fields the stages read in the team's caches and the
// team's threads awake, so that one thread would pay more to fetch the
// fields than the team pays to start.
inline bool surface_team(int cells) { return cells > kThreadCells || layered_team(); }
inline constexpr int kLevel = 2;  // time level of the two-level step, for the solvers and checks

// The older level of a pass, depths and face transports, that continuity
// starts from.
struct OldLevel {
  const RArr1 &h, &u, &v;
};

// How the surface stages round where the two generations of the surface
// step write the same terms apart. The live steps divide the plan area by
// the pass length for the storage of the surface, sum a cell's face flows
// from its east face with the soil-water losses taken after them, and name
// the last of equal smallest diagonals; the earlier passes multiply the plan
// area by the reciprocal pass length, sum from the north face with the
// losses inside the sum, and name the first. Either way the same physics
// to rounding; each generation keeps its own bits.
struct Rounding {
  bool reciprocal_storage = false;  // CELLAREA (1/dt) for CELLAREA / dt
  bool north_first = false;         // flows summed from the north face
  bool first_of_equal = false;      // the first cell of equal smallest diagonals
};
inline constexpr Rounding kLiveRounding{};
inline constexpr Rounding kEarlierRounding{true, true, true};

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
// The explicit bed stresses are those of bed (BSTRX, BSTRY when not given).
struct BedStresses {
  const RArr1* x = nullptr;
  const RArr1* y = nullptr;
};
void explicit_face_transports(float dt, float hdt, const RArr1& qu, const RArr1& qv,
                              const RArr1& p0, const RArr1& hu, const RArr1& hv,
                              BedStresses bed = {});
// The same on the face conductances gu, gv.
void explicit_face_transports(float dt, float hdt, const RArr1& qu, const RArr1& qv,
                              const RArr1& p0, const RArr1& hu, const RArr1& hv, const RArr1& gu,
                              const RArr1& gv, BedStresses bed = {});

// Open-boundary rows of a three-level or channel pass with the face
// flow areas HUSOLV, HVSOLV: a radiating entry carries the outgoing long
// wave, a fixed one holds P at its boundary potential with a storage of its
// plan area over the pass (times the top width top of a channel cell when
// given), its interior neighbour taking the eliminated coupling.
void boundary_rows(float deltd2, float delti, const RArr1* top);

// Negative depths of cells and faces reported; with INEGDCHK = 2 one ends
// the run after the crash dump, the solver copy of the equation and its face
// terms (and, with courant, "CFLMAX.OUT").
void negative_depths(int istl, bool courant);

// Implicit damping factors RFRICU, RFRICV of the faces by bottom friction
// (linearised on the bottom-layer speed), vegetation and assimilation,
// applied to the explicit transports; without drag only the assimilation
// damping 1/(1 + UVDAIMPU), and the transports are left as they are.
// With gvc the bottom velocity is that of the face's bottom active layer.
void friction_factors(float dt, bool drag, bool gvc = false);
// The same damping from the bottom drag alone, on the bottom-layer speed
// without the layer ratio, vegetation or assimilation (the earlier passes'
// implicit friction): the kernel of friction_factors on one layer.
void bottom_drag_factors(float dt);

// Face switches SUB, SVB and baroclinic factors HWFACU1, HWFACV1 back to
// their start-up values, both faces of every water cell (the east and north
// faces of the last column and row too); right sides FP, FPEXPL cleared.
void restore_faces_and_clear();

// The part of the right side that no face switch changes, into FPEXPL:
// the storage of the old potential p0 and half the old divergence of qu,
// qv.
void old_level_continuity(float dt, const RArr1& p0, const RArr1& qu, const RArr1& qv);
template <Rounding R>
void old_level_continuity(float dt, const RArr1& p0, const RArr1& qu, const RArr1& qv);
// The right side FP: FPEXPL, the divergence of the switched explicit
// transports, the sources and the soil-water losses.
void right_side();
void dump_fp(int istl);

// How a pass forms the face depths of its surface gradient: kept as they
// stand, the present ones (HU, HV), or the mean of the present and the
// previous ones (H1U, H1V).
enum class SolveDepths { Kept, Present, Mean };

// The levels a pass starts from: the old transports qu, qv and potential
// p0, the face depths hu, hv of the surface gradient, formed as depths
// says, and the explicit bed stresses (BSTRX, BSTRY when not given).
struct PassLevels {
  const RArr1 &qu, &qv, &p0;
  RArr1 &hu, &hv;
  SolveDepths depths;
  BedStresses bed = {};
};

// The face depths of the pass, the explicit face transports over dt from
// its levels (explicit_face_transports), their full drag (friction_factors
// with drag) and the faces restored with the right sides cleared
// (restore_faces_and_clear), in one sweep of blocks.
void explicit_drag_restore(float dt, float hdt, const PassLevels& lv, bool gvc);

// The part of the two-level step before the first solve that no face
// closing of the step changes: explicit transports on HUOLD, HVOLD (with the
// switches as they stand) and "FUV.OUT", friction factors, switches restored
// and right sides cleared, open-boundary equations, withdrawal limit, level
// shifts and the storage part of the right side.
// With gvc the friction and the withdrawal limit of generalized vertical
// layers; with save_depths the face depths saved first (save_face_depths),
// in the sweep of the explicit transports where the options allow.
void fixed_terms(float dt, bool gvc = false, bool save_depths = false);

// Coefficients CS, CW, CE, CN, CC of the cells with a free surface over a
// pass of dt on the face depths hu, hv, from the face switches as they
// stand.
void coefficients(float dt, const RArr1& hu, const RArr1& hv);
// The same on the face conductances gu, gv.
template <Rounding R>
void coefficients(float dt, const RArr1& hu, const RArr1& hv, const RArr1& gu, const RArr1& gv);

// Couplings of interior cells to prescribed boundary cells (flag 0, and a
// negative flag when negative_prescribes) removed: their values are on the
// right side already.
void remove_prescribed_couplings(bool negative_prescribes);

// The smallest CC over 2..LA (from 1e18), lmin its cell (the last of equal
// values).
float smallest_diagonal(int& lmin);
template <Rounding R>
float smallest_diagonal(int& lmin);

// The smallest diagonal, the prescribed couplings removed, unit dummy
// diagonals (solver_copies then forms the solver copy); a non-positive or not-a-number smallest diagonal stops
// the run (non_positive_diagonal).
float finish_system(int istl, const RArr1& hu, const RArr1& hv, bool negative_prescribes);
// The same from a smallest diagonal ccmin at cell lmin found already.
float finish_system(float ccmin, int lmin, int istl, const RArr1& hu, const RArr1& hv,
                    bool negative_prescribes);
// A non-positive diagonal cannot be solved: the cell reported, the system
// dumped to "EQCOEFNEGDIA.OUT" with the face depths hu, hv, the crash dump
// written, the run stopped.
[[noreturn]] void non_positive_diagonal(int lmin, int istl, const RArr1& hu, const RArr1& hv);

// The system in the form the solver option asks for: divided by the
// smallest diagonal (9, 9999), or symmetrically by the diagonal (99), with
// the starting potential scaled alike.
void solver_copies(float ccmin);
// The right side (right_side), the coefficients on the face depths hu, hv
// (coefficients) and the smallest diagonal in one sweep of blocks (a cell's
// row reads only its neighbours' face terms that the sweeps before formed,
// and a block's smallest diagonal only the block's own rows), then
// finish_system and solver_copies, all in one threaded region.
void system_and_copies(float dt, const RArr1& hu, const RArr1& hv, int istl,
                       bool negative_prescribes);

// "EQCOEF" (with the tail after its cell records) and "EQTERM" dumps of the
// solved system (face depths hu, hv), with their copies.
void dump_equation(int istl, const RArr1& hu, const RArr1& hv, const DumpTail& eqcoef_tail = {});

// New transports UHDYE, VHDXE, UHE, VHE from the solved potential on the
// face depths hu, hv, then the depths by continuity from the older level o
// with the mean of its transports and the new ones (P-following at
// prescribed cells), P = G (HP + BELV).
void transports_and_continuity(float dt, float hdt, const RArr1& hu, const RArr1& hv,
                               const OldLevel& o);
// The same on the face conductances gu, gv.
template <Rounding R>
void transports_and_continuity(float dt, float hdt, const RArr1& hu, const RArr1& hv,
                               const OldLevel& o, const RArr1& gu, const RArr1& gv);

// HU, HV: area-weighted means of the cell depths on each face; with gvc
// the stretched cell depths GVCSCL HP over the stretched face areas (face
// area times GVCSCU, GVCSCV), so that a face takes the active depth of its
// shallower side.
void face_depth_means(bool gvc = false);
// transports_and_continuity, then in the same threaded region (a barrier
// between the sweeps) the face depths from the new cell depths, a stop on a
// zero or non-finite depth of a cell or an open face (the face depths of the
// surface gradient hu, hv in its "EQTERM.OUT"), and the reciprocals (0 at a
// closed face of depth 0).
void transports_continuity_and_depths(float dt, float hdt, const RArr1& hu, const RArr1& hv,
                                      const OldLevel& o, int istl, bool gvc = false);
// Face depths for the wet/dry passes, where a dry cell has depth 0: only a
// non-finite depth stops the run.
void finite_face_depths(int istl, const RArr1& hu, const RArr1& hv, bool gvc = false);

// The conjugate-gradient solve of the prepared system on the run's thread
// count, over domains that follow the grid alone, so that the pass gives the
// same bits on any number of threads (congrad_on_run_threads); the
// diagonally scaled system (ISOLVER 99) scaled back.
void threaded_solve(int istl);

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
// The channel step limits by the latest depth: h in place of H1P (the
// wet-or-dry test of the soil-water form stays on H1P).
void withdrawal_limit(float dt, const RArr1& h, bool gvc = false);

// The withdrawal limit of a three-level pass over dt (withdrawal_limit)
// and the storage and divergence of the "1" level (old_level_continuity of
// P1, UHDY1E, VHDX1E) in one sweep; with shift the level shift
// (level_shifts) in a second sweep of the same parallel region, after a
// barrier, since the divergence of a cell reads faces of other blocks.
void three_level_old_level(float dt, bool gvc, bool shift);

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

// ---- Stages of the three-level passes (CALPUV and its wet/dry twins) ----

// The span of a pass: DELT = 2 DT for a leapfrog pass (three), DT for a
// correction pass, and DELTD2 = DELT/2.
struct ThreeLevelTimes {
  float delt, deltd2;
  bool three;
  // The level continuity starts from: H2P, UHDY2E, VHDX2E after the
  // leapfrog shift, H1P, UHDY1E, VHDX1E in a correction pass.
  OldLevel old_level() const;
};

// The part of a three-level pass that no face closing of the pass changes:
// buoyancy force and explicit transports from the "1" level with the face
// switches as the previous call left them, "FUV.OUT", friction factors,
// switches restored and right sides cleared, harmonic phases and
// open-boundary rows, withdrawal limit, the old level's storage and
// divergence, and the level shift of a leapfrog pass.
ThreeLevelTimes three_level_fixed_terms(int istl, bool gvc = false);

// The end of a run on a negative depth of a three-level pass: the crash
// dump, the solver copy of the equation in "EQCOEF.OUT", its face terms in
// "EQTERM.OUT" (2I4,6(1X,E9.2)), with courant "CFLMAX.OUT", and the stop.
[[noreturn]] void three_level_depth_stop(int istl, bool courant);

// Drying sweep of the wet/dry steps: every water cell at or below HDRYTH
// is marked dry (IDRY = 1) and its four faces closed (SUB, SVB, HWFACU1,
// HWFACV1); whether a cell dried that was wet in this call. When none did,
// every dry cell's faces are closed already and nothing is written.
bool drying_sweep();

// The older level's outflow of each dry cell (IDRY 1) through the faces
// the drying has closed (SUB or SVB 0), limited to the water of its older
// level hold above a film of a hundredth of the smaller of hold and the
// drying depth. A closed cell's depth is its older depth less half its
// older outflow over the pass of delt (s): an older outflow beyond that
// water would drain it below a zero depth through faces that no longer
// carry water (the film keeps the depth off zero, where the stretched
// layers and the transport divide by it). Each such face flow is scaled by
// the cell's share min(1, 2 A (hold - film) / (delt out)) in the
// depth-integrated flows qu, qv and the layer flows lu, lv of that level,
// which the continuity of the surface and of the layers reads, and the part
// taken out leaves the older level's divergence in the right side (FPEXPL)
// of both cells of the face. What the dry cell no longer loses its
// neighbour no longer gains, so the volume is kept.
struct OldOutflows {
  RArr1& qu;
  RArr1& qv;
  RArr2& lu;
  RArr2& lv;
};
void limit_old_outflows(const OldOutflows& o, float delt, const RArr1& hold);

// Drying and rewetting sweep (IWETDRY 99) of the wet/dry steps, sequential
// in increasing L: a cell at or below HDRYTH whose depth is not rising over
// the pass of dt (s) is marked dry with its four faces closed; a rising one
// reopens only each face, open at set-up, through which water flows in from
// a neighbour deeper than 2 HDRYTH (with its stored baroclinic factor), and
// is dry when none opens. A face between two treated cells keeps what the
// later one set. Whether any face switch or a dry flag changed.
bool rewetting_sweep(float dt);

// The sub-grid channel links of a three-level wet/dry pass, links in order
// of their number, nothing when NMDCH <= 0. A link j of type 1 (channel
// cell LCHNU) or 2 (LCHNV) joins the host LCHNH; its flow (m3/s, positive
// from the channel cell into the host) is
//
//   Q = CCCCHU (QT - CCCCHV (P(LH) - P(LCH))),
//
// QT the flow one level before the pass, CCCCHU the implicit drag factor,
// CCCCHV the conveyance over the pass; it is fully implicit in the
// continuity of the pass. Links of other types are inert.
//
// Entry of a call: the old flows QT kept for the call, and in a leapfrog
// pass QCHNU1, QCHNV1 = QCHNU, QCHNV.
void link_entry(int istl);
// Every pass after the coefficients: the opening test on P as the pass
// begins and the dry flags, the link factors over a pass of delt (s) from
// the old depths hold, and G CCCCHU CCCCHV added to both diagonals,
// +-G CCCCHU QT to the right sides; CCCCHUV = G CCCCHU CCCCHV.
void link_terms(float delt, const RArr1& hold);
// The couplings divided by the smallest diagonal, as the system is.
void scale_link_couplings(float ccmin);
// The new link flows from the solved potential.
void link_flows_from_solve();
// The volume each link moves over the pass between its cells' depths, and
// their potentials P formed again.
void link_exchange(float delt);
// The link records of "EQCOEF.OUT": number, type, CCCCHUV, CCCCHU, CCCCHV.
DumpTail link_eqcoef_rows();
// The link table of the fatal negative-depth path, to the run log.
void link_fatal_table();

// The passes (solves) the last call of the three-level wet/dry pass made.
int last_call_passes();

}  // namespace tamo::external_detail

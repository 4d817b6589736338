// The free-surface (external-mode) pass of the three-time-level drivers:
// CALPUV on sigma layers, CALPUVGVC on generalized vertical layers.
//
// A leapfrog pass (ISTL = 3) advances the depth-integrated face transports
// and the surface from level n-1 to n+1 over DELT = 2 DT; the correction
// pass (ISTL = 2) advances from the "1" level over DELT = DT. With DELTD2 =
// DELT/2 and the face depth of the solve HUSOLV (HU, or the mean of HU and
// H1U in a correction pass), the new transport is its explicit part less the
// implicit half of the surface gradient,
//
//   UHDYE = SUB (FUHDYE - DELTD2 GCONDU RFRICU HUSOLV (P(L) - P(L-1))),
//   FUHDYE = RFRICU (UHDY1E + SUB [-DELTD2 GCONDU HUSOLV (P1(L) - P1(L-1))
//            + DELT/DXFACU ((TAUSX - BFEXPWT BSTRX) AREAU + CORFUE + FBUOYU
//            - RAMPFAC EXFUE)]),
//
// and continuity from the older level O (H2P, UHDY2E after the leapfrog
// shift; H1P, UHDY1E in a correction pass),
//
//   CELLAREA (HP - H_O) / DELT = QSUME - 1/2 div(UHDYE + UHDY_OE),
//
// gives for P = G (HP + BELV) the five-point equation
//
//   CS P(LS) + CW P(L-1) + CC P(L) + CE P(L+1) + CN P(LN) = FP,
//   CW = -G DELTD2/2 SUB GCONDU RFRICU HUSOLV, CC = CELLAREA/DELT - CS - CW - CE - CN.
//
// With the buoyancy on, the surface-slope part of the baroclinic
// depth-difference term is taken with the surface gradient (the face
// conductance GCONDBU in place of GCONDU, see README.md of this folder).
//
// Reads the levels of depths, transports and P, the geometry and start-up
// face switches, the explicit momentum terms (CORFUE, CORFVE, EXFUE, EXFVE,
// VEGFUE, VEGFVE), the stresses, the friction data, the sources, the
// open-boundary tables and series, the soil-water data, WTL1, WTL2,
// RAMPFAC. Writes the new state, the shifted levels (leapfrog only),
// HUSOLV, HVSOLV, FBUOYU, FBUOYV, RFRICU, RFRICV, FPEXPL, the system and its
// solver copy, HARMCOS, HARMSIN, the soil-water flows and the diagnostic
// files.
#include <algorithm>
#include <cmath>
#include <string>

#include "external/eqdump.hpp"
#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "output/output.hpp"
#include "platform/stop.hpp"
#include "solvers/solvers.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "state/series.hpp"

namespace tamo {

using namespace external_detail;

namespace {

// Face depths of the surface gradient of the pass: the present ones in a
// leapfrog pass, the mean of the present and previous ones in a correction
// pass.
void solve_face_depths(bool three) {
  const int la = LA;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    HUSOLV(L) = three ? HU(L) : 0.5f * (HU(L) + H1U(L));
    HVSOLV(L) = three ? HV(L) : 0.5f * (HV(L) + H1V(L));
  }
}

void dump_fuv(int istl) {
  write_dump_with_copies("FUV", istl, [](int L, io::FList& r) {
    r << UHDY1E(L) << GCONDU(L) << HUSOLV(L) << P1(L) << P1(L - 1) << TAUSX(L) << BSTRX(L)
      << CORFUE(L) << FBUOYU(L) << EXFUE(L);
  });
}

}  // namespace

namespace external_detail {

// Open-boundary rows, sides west, east, south, north. PB is the pressure
// series plus the harmonic constituents. A radiating entry carries the
// outgoing long wave (speed sqrt(G HSTAT) of its inward face) through that
// face; a fixed entry holds P = PB, and its interior neighbour takes the
// eliminated coupling cF PB into its right side (added, so a corner cell
// next to two fixed entries keeps both). The storage of a fixed entry is
// its plan area over the pass, times the top width top (m) of a channel
// cell when given.
void boundary_rows(float deltd2, float delti, const RArr1* top) {
  struct Side {
    int count;
    const IArr1 &cells, &flag, &ser;
    const RArr2 &pcos, &psin;
    char dir;
  };
  const Side sides[] = {{NELW, LELW, IELW, NPSOBW, PCOSW, PSINW, 'W'},
                        {NELE, LELE, IELE, NPSOBE, PCOSE, PSINE, 'E'},
                        {NELS, LELS, IELS, NPSOBS, PCOSS, PSINS, 'S'},
                        {NELN, LELN, IELN, NPSOBN, PCOSN, PSINN, 'N'}};
  const RArr1& gu = surface_conductance_u();
  const RArr1& gv = surface_conductance_v();
  for (const Side& sd : sides)
    for (int M = 1; M <= sd.count; ++M) {
      const int L = sd.cells(M);
      const float pb = boundary_potential(sd.ser(M), sd.pcos, sd.psin, M);
      const bool u = sd.dir == 'W' || sd.dir == 'E';
      const int LN = LNCELL(L), LS = LSCELL(L);
      const int face = sd.dir == 'W' ? L + 1 : sd.dir == 'S' ? LN : L;
      const int nb = sd.dir == 'W' ? L + 1 : sd.dir == 'E' ? L - 1 : sd.dir == 'S' ? LN : LS;
      float* inward = sd.dir == 'W' ? &CE(L) : sd.dir == 'E' ? &CW(L) : sd.dir == 'S' ? &CN(L) : &CS(L);
      // The coefficients pointing out of the model or along the boundary.
      if (sd.dir != 'N') CS(L) = 0.0f;
      if (sd.dir != 'E') CW(L) = 0.0f;
      if (sd.dir != 'W') CE(L) = 0.0f;
      if (sd.dir != 'S') CN(L) = 0.0f;
      const float cf = u ? 0.5f * G * deltd2 * gu(face) * RFRICU(face) * HUSOLV(face)
                         : 0.5f * G * deltd2 * gv(face) * RFRICV(face) * HVSOLV(face);
      if (sd.flag(M) > 0) {
        const float c = std::sqrt(G * (u ? HSTATU(face) : HSTATV(face)));
        const float tm = deltd2 * c * (u ? RDXFACU(face) : RDYFACV(face));
        const float uf = u ? FUHDYE(face) * RDYFACU(face) * RHU(face)
                           : FVHDXE(face) * RDXFACV(face) * RHV(face);
        const float s = sd.dir == 'W' || sd.dir == 'S' ? 1.0f : -1.0f;
        CC(L) = (1.0f + tm) * cf / tm;
        *inward = -cf;
        FPEXPL(L) = (2.0f * pb - s * c * uf) * cf / tm;
      } else {
        const float storage = top ? CELLAREA(L) * delti * (*top)(L) : CELLAREA(L) * delti;
        *inward = 0.0f;
        CC(L) = storage;
        FPEXPL(nb) += cf * pb;
        FPEXPL(L) = pb * storage;
      }
    }
}

// Negative depths of cells, then of U and V faces: the five-line depth
// report of each, to the console and the run log. With INEGDCHK = 2 a
// negative depth ends the run after the crash dump, the solver copy of the
// equation, its face terms and, with courant, the Courant maxima.
void negative_depths(int istl, bool courant) {
  // A threaded search first: the reporting path below runs only when a
  // depth is negative.
  const int la = LA;
  int any = 0;
#pragma omp parallel for schedule(static) reduction(| : any) if (surface_team(la))
  for (int L = 2; L <= la; ++L) any |= (HP(L) < 0.0f) | (HU(L) < 0.0f) | (HV(L) < 0.0f);
  if (any == 0) return;
  bool found = false;
  for (const RArr1* h : {&HP, &HU, &HV})
    for (int L = 2; L <= LA; ++L)
      if ((*h)(L) < 0.0f) {
        depth_block(L);
        found = true;
      }
  if (INEGDCHK == 2 && found) three_level_depth_stop(istl, courant);
}

OldLevel ThreeLevelTimes::old_level() const {
  return three ? OldLevel{H2P, UHDY2E, VHDX2E} : OldLevel{H1P, UHDY1E, VHDX1E};
}

void threaded_solve(int istl) {
  congrad_on_run_threads(istl);
  if (ISOLVER == 99) symmetric_unscaling();
}

void three_level_depth_stop(int istl, bool courant) {
  write_crash_dump(istl, HUSOLV, HVSOLV, "(2I4,6(1X,E9.2))", kDumpFormat);
  if (courant) write_cflmax();
  io::flush_all();
  stop_run(1, "  NEG DEPTH AT I,J =");
}

ThreeLevelTimes three_level_fixed_terms(int istl, bool gvc) {
  const bool three = istl != 2;
  const ThreeLevelTimes t{three ? DT2 : DT, three ? DT : 0.5f * DT, three};
  const float delti = 1.0f / t.delt;
  // Explicit transports from the "1" level with the buoyancy force blended
  // as WTL2 kept + WTL1 new and the face switches as they stand, then the
  // implicit friction.
  if (BSC > 1.0e-6f && gvc) buoyancy_face_forcing_gvc(WTL2, WTL1);
  if (BSC > 1.0e-6f && !gvc) buoyancy_face_forcing(WTL2, WTL1);
  // One layer: the explicit bed stress of a leapfrog pass is that of the
  // level the pass starts from. Taken at the centred level, a damping term
  // grows the leapfrog's computational mode, and on a thin film the
  // surface swings cell to cell until the system loses its diagonal.
  BedStresses bed;
  if (three && KC == 1) bed = {&BSTRX1, &BSTRY1};
  if (IEQDUMP <= 0 && IVEGSW >= 0) {
    // One sweep, the face switches restored in it.
    explicit_drag_restore(t.delt, t.deltd2,
                          {UHDY1E, VHDX1E, P1, HUSOLV, HVSOLV,
                           three ? SolveDepths::Present : SolveDepths::Mean, bed},
                          gvc);
  } else {
    solve_face_depths(three);
    explicit_face_transports(t.delt, t.deltd2, UHDY1E, VHDX1E, P1, HUSOLV, HVSOLV, bed);
    if (IEQDUMP > 0) dump_fuv(istl);
    friction_factors(t.delt, IVEGSW >= 0, gvc);
    restore_faces_and_clear();
  }

  // Boundary rows, limited sources, the old level's storage and divergence
  // (before the leapfrog shift), then the level shift.
  harmonic_phases(harmonic_time());
  if (NELW + NELE + NELS + NELN > 0) boundary_rows(t.deltd2, delti, nullptr);
  three_level_old_level(t.delt, gvc, three);
  return t;
}

}  // namespace external_detail

namespace {

// The pass of CALPUV and, with gvc, of CALPUVGVC: on generalized vertical
// layers the buoyancy bracket of the stretched columns at each face's
// bottom active layer, the friction on that layer's velocity, the sink
// limit over the stretched active layers, infiltration from the bottom
// active layer and the face depths of the stretched columns.
void three_level_surface(int ISTL, bool gvc) {
  if (LA < 2) return;
  if (IEQDUMP == 1) delete_dumps();
  const ThreeLevelTimes t = three_level_fixed_terms(ISTL, gvc);

  // The system on the shifted levels, its solve, the new transports and
  // depths.
  if (IEQDUMP > 0) {
    right_side();
    dump_fp(ISTL);
    coefficients(t.delt, HUSOLV, HVSOLV);
    solver_copies(finish_system(ISTL, HUSOLV, HVSOLV, true));
  } else {
    system_and_copies(t.delt, HUSOLV, HVSOLV, ISTL, true);
  }
  threaded_solve(ISTL);
  if (IEQDUMP > 0) dump_equation(ISTL, HUSOLV, HVSOLV);
  const OldLevel old = t.old_level();
  transports_continuity_and_depths(t.delt, t.deltd2, HUSOLV, HVSOLV, old, ISTL, gvc);
  if (IGWATER > 0) soil_water(t.delt, t.three ? AGWELV2 : AGWELV1, gvc);
  if (INEGDCHK > 0) negative_depths(ISTL, true);
  if (IDIVEX == 1) divergence_report(t.delt, old);
}

}  // namespace

void CALPUV(int ISTL) { three_level_surface(ISTL, false); }

void CALPUVGVC(int ISTL) { three_level_surface(ISTL, true); }

}  // namespace tamo

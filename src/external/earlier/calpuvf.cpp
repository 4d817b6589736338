// CALPUVF: the two-pass diagonally scaled free-surface step of the
// three-level scheme (see README.md of this folder).
//
// With D(u, v) = u(L+1) - u(L) + v(LN) - v(L) the divergence of face flows,
// a pass over DTPASS (2 DT leapfrog, DT two-level) takes the face flows
//   UHDYE = SUB (FUHDYE - w DTHALF GCONDU HUSOLV (P(L) - P(L-1)))
// and continuity from the oldest level O of the pass,
//   CELLAREA (HP - H_O) / DTPASS = QSUME - D(weighted flows),
// which gives for P = G (HP + BELV) a five-point row, scaled symmetrically
// to a unit diagonal and solved by CONGRAD. A leapfrog step is a predictor
// over 2 DT (weights 1/2, 1/2 on the new and oldest flows) and a corrector
// with the Coriolis-curvature forcing of the predicted flows (weights 1/4,
// 1/2, 1/4 on the new, current and oldest flows).
//
// Reads the clock (N, DT, WTL1, WTL2, RAMPFAC), the controls (IEQDUMP,
// INEGDCHK, IDIVEX, IWETDRY, IGWATER), the geometry and face data (CELLAREA,
// RCELLAREA, PBMASK, SUBINI, SVBINI, HWFACU, HWFACV, GCONDU, GCONDV,
// RDXFACU, RDYFACV, RDYFACU, RDXFACV, AREAU, AREAV, DYFACU, DXFACV,
// CORIOLIS, SMOMU1, SMOMV1, BELV), the forcing (TAUSX1, TAUSY1, BSTRX,
// BSTRY, CORFUE, CORFVE, EXFUE, EXFVE, QSUME, the open-boundary tables).
// Writes the levels of flows, depths and P, FBUOYU, FBUOYV, FUHDYE, FVHDXE,
// FUPRED, FVPRED, FCORCU, FCORCV, FCORUK, FCORVK, UHDYEN, VHDXEN, FCORDP,
// HUSOLV, HVSOLV, the system and its solver copy, the sources, the
// groundwater surface, VOLTOT, VOLTOT0 and the diagnostic files.
#include <cmath>
#include <string>

#include "external/earlier/earlier.hpp"
#include "external/earlier/scaled.hpp"
#include "external/earlier/stages.hpp"
#include "external/eqdump.hpp"
#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "platform/fformat.hpp"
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

namespace tamo {

using namespace earlier_detail;
using namespace external_detail;

namespace {

constexpr std::string_view kName = "CALPUVF";
constexpr std::string_view kRowFormat = "(2I5,7(1X,E12.4))";

// The weights that set the corrector apart from the predictor.
struct Weights {
  float k, m;        // boundary link and Courant factors
  float rhs;         // of the explicit divergence and the sources
  float coef;        // of the coefficients (times DTHALF G)
  float grad;        // of the surface gradient of the new flows (times DTHALF)
  bool corrector;
};
constexpr Weights kPredictor{0.5f, 1.0f, 0.5f, 0.5f, 1.0f, false};
constexpr Weights kCorrector{0.125f, 0.5f, 0.25f, 0.125f, 0.5f, true};

void dump_lifecycle() {
  if (N == 1 && IEQDUMP > 1) {
    for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "EQTERM1.OUT", "FP.OUT", "EQCOEF1.OUT"})
      delete_file(f);
  } else if (IEQDUMP == 1) {
    reset_dumps();
  }
}

// Pass face depths: the mean of the two levels on a two-level pass, the
// current face depth on a leapfrog pass.
void pass_face_depths(const ScaledPass& p) {
  const int la = LA;
  const bool two = p.istl == 2;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    HUSOLV(L) = two ? 0.5f * (HU(L) + H1U(L)) : HU(L);
    HVSOLV(L) = two ? 0.5f * (HV(L) + H1V(L)) : HV(L);
  }
}

// Explicit flows of the predictor from the level-1 flows and potential,
// with the stresses, Coriolis, baroclinic and advective forcing over the
// pass; on a leapfrog pass also the flows with the current surface
// gradient added, kept for the corrector.
void explicit_flows(const ScaledPass& p) {
  const int la = LA;
  const float dt = p.dtpass, hdt = p.dthalf, ramp = RAMPFAC;
  const bool keep = p.istl != 2;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    const float gu = dt * RDXFACU(L) *
                     ((TAUSX1(L) - BSTRX(L)) * AREAU(L) + CORFUE(L) + FBUOYU(L) - ramp * EXFUE(L));
    const float gv = dt * RDYFACV(L) *
                     ((TAUSY1(L) - BSTRY(L)) * AREAV(L) - CORFVE(L) + FBUOYV(L) - ramp * EXFVE(L));
    const float cu = hdt * GCONDU(L) * HUSOLV(L), cv = hdt * GCONDV(L) * HVSOLV(L);
    const float du1 = P1(L) - P1(L - 1), dv1 = P1(L) - P1(LS);
    FUHDYE(L) = UHDY1E(L) + SUB(L) * (gu - cu * du1);
    FVHDXE(L) = VHDX1E(L) + SVB(L) * (gv - cv * dv1);
    if (keep) {
      FUPRED(L) = UHDY1E(L) + SUB(L) * (gu - cu * (0.5f * du1 + (P(L) - P(L - 1))));
      FVPRED(L) = VHDX1E(L) + SVB(L) * (gv - cv * (0.5f * dv1 + (P(L) - P(LS))));
    }
  }
}

// Storage of the current surface and the divergence of the older flows:
// half that of level 1 (predictor), or a quarter of twice level 1 plus
// level 2 (corrector).
void old_level_terms(const ScaledPass& p, const Weights& w) {
  const int la = LA;
  const float dti = p.dtpassi, wg = w.rhs * G;
  const bool corr = w.corrector;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    float d = UHDY1E(L + 1) - UHDY1E(L) + VHDX1E(LN) - VHDX1E(L);
    if (corr) d = 2.0f * d + (UHDY2E(L + 1) - UHDY2E(L) + VHDX2E(LN) - VHDX2E(L));
    FPEXPL(L) += PBMASK(L) * (CELLAREA(L) * dti * P1(L) - wg * d);
  }
}

// Right side with the explicit flows and sources, then the interior
// coefficients (cells with PBMASK > 0; boundary cells keep their rows).
void right_side_and_coefficients(const ScaledPass& p, const Weights& w) {
  const int la = LA;
  const float g = G, dti = p.dtpassi, wq = w.rhs, q = w.corrector ? 4.0f : 2.0f;
  const float c0 = -w.coef * p.dthalf * g;
  const bool gw = IGWATER > 0;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    const float pb = PBMASK(L);
    FP(L) = FPEXPL(L) - wq * g * pb *
                            (SUB(L + 1) * FUHDYE(L + 1) - SUB(L) * FUHDYE(L) +
                             SVB(LN) * FVHDXE(LN) - SVB(L) * FVHDXE(L) - q * QSUME(L));
    if (gw) FP(L) -= g * pb * (INFILQ(L) + EVAPQ(L));
    if (pb > 0.0f) {
      const float c = c0 * pb;
      CS(L) = c * SVB(L) * GCONDV(L) * HVSOLV(L);
      CW(L) = c * SUB(L) * GCONDU(L) * HUSOLV(L);
      CE(L) = c * SUB(L + 1) * GCONDU(L + 1) * HUSOLV(L + 1);
      CN(L) = c * SVB(LN) * GCONDV(LN) * HVSOLV(LN);
      CC(L) = pb * (CELLAREA(L) * dti - CS(L) - CW(L) - CE(L) - CN(L));
    }
  }
}

// The equation files of a pass: the scaled rows with the elevation, on
// the call with N = 1 also the unscaled rows, and the face terms.
void equation_dumps(const ScaledPass& p) {
  const int istl = p.istl;
  auto scaled = [](int L, io::FList& r) {
    r << CGCS(L) << CGCW(L) << CGCC(L) << CGCE(L) << CGCN(L) << CGFP(L) << GI * P(L);
  };
  auto terms = [](int L, io::FList& r) {
    r << SUB(L) << SVB(L) << GCONDU(L) << GCONDV(L) << HUSOLV(L) << HVSOLV(L);
  };
  write_dump("EQCOEF.OUT", false, istl, scaled, kRowFormat);
  if (N == 1) {
    open_dump("EQCOEF1.OUT", false);
    io::Unit& u = io::get(kDumpUnit);
    const io::FFormat& f = io::cached_format(kRowFormat);
    f.write(u, {N, istl});
    io::FList r;
    for (int L = 2; L <= LA; ++L) {
      r.clear();
      r << IL(L) << JL(L);
      scaled(L, r);
      f.write(u, r);
      r.clear();
      r << IL(L) << JL(L) << CS(L) << CW(L) << CC(L) << CE(L) << CN(L) << FP(L) << GI * P(L);
      f.write(u, r);
    }
    io::close(kDumpUnit);
  }
  write_dump("EQTERM.OUT", false, istl, terms, kRowFormat);
  if (N == 1) write_dump("EQTERM1.OUT", false, istl, terms, kRowFormat);
}

// The scaled system solved: coefficients, links to fixed-level cells
// removed, unit diagonal, CONGRAD, unscaled P, equation files.
void solve(const ScaledPass& p) {
  remove_fixed_links();
  int istl = p.istl;
  if (LA >= 2) symmetric_scaling(false);
  CONGRAD(istl);
  if (LA >= 2) symmetric_unscaling();
  if (IEQDUMP >= 1) equation_dumps(p);
}

// New flows, depths by continuity from the oldest level of the pass, P,
// face depths and their reciprocals.
void new_state(const ScaledPass& p, const Weights& w) {
  const int la = LA;
  const float hg = w.grad * p.dthalf;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    UHDYE(L) = SUB(L) * (FUHDYE(L) - hg * GCONDU(L) * HUSOLV(L) * (P(L) - P(L - 1)));
    UHE(L) = UHDYE(L) * RDYFACU(L);
    VHDXE(L) = SVB(L) * (FVHDXE(L) - hg * GCONDV(L) * HVSOLV(L) * (P(L) - P(LSCELL(L))));
    VHE(L) = VHDXE(L) * RDXFACV(L);
  }
  const bool three = p.istl == 3;
  const RArr1& h0 = three ? H2P : H1P;
  const RArr1& u0 = three ? UHDY2E : UHDY1E;
  const RArr1& v0 = three ? VHDX2E : VHDX1E;
  const bool gw = IGWATER > 0, corr = w.corrector;
  const float dt = p.dtpass, g = G, gi = GI;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    const float dn = UHDYE(L + 1) - UHDYE(L) + VHDXE(LN) - VHDXE(L);
    float d;
    if (corr)
      d = 0.25f * (dn + 2.0f * (UHDY1E(L + 1) - UHDY1E(L) + VHDX1E(LN) - VHDX1E(L)) +
                   (UHDY2E(L + 1) - UHDY2E(L) + VHDX2E(LN) - VHDX2E(L)));
    else
      d = 0.5f * (dn + u0(L + 1) - u0(L) + v0(LN) - v0(L));
    const float x = gw ? INFILQ(L) + EVAPQ(L) : 0.0f;
    const float pb = PBMASK(L);
    HP(L) = pb * (h0(L) + dt * RCELLAREA(L) * (QSUME(L) - d - x)) + (1.0f - pb) * (gi * P(L) - BELV(L));
    P(L) = g * (HP(L) + BELV(L));
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    HU(L) = 0.5f * (HP(L) + HP(L - 1));
    HV(L) = 0.5f * (HP(L) + HP(LSCELL(L)));
  }
  checked_reciprocals(p.istl);
}

// One pass: faces reset, boundary rows, water exchange, old-level terms,
// the level shift of a leapfrog predictor, right side, coefficients, solve
// and the new state.
void pass(const ScaledPass& p, const Weights& w) {
  restore_faces_and_clear();
  boundary_rows_f(p, w.k, w.m, w.corrector);
  water_exchange(p);
  old_level_terms(p, w);
  if (p.istl == 3 && !w.corrector) level_shifts();
  right_side_and_coefficients(p, w);
  solve(p);
  new_state(p, w);
}

// Coriolis and curvature of the predicted flows, added to the corrector
// terms of the faces and copied to their layers; the explicit flows of the
// corrector.
void corrector_forcing(const ScaledPass& p) {
  const int la = LA, lc = LC, kc = KC;
  for (int L = 1; L <= lc; ++L) UHDYEN(L) = VHDXEN(L) = FCORDP(L) = 0.0f;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    UHDYEN(L) = RHU(L) * UHE(L);
    VHDXEN(L) = RHV(L) * VHE(L);
  }
  const float ramp = RAMPFAC;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    FCORDP(L) = HP(L) * (0.5f * ramp *
                             ((VHDXEN(LN) + VHDXEN(L)) * (DYFACU(L + 1) - DYFACU(L)) -
                              (UHDYEN(L + 1) + UHDYEN(L)) * (DXFACV(LN) - DXFACV(L))) +
                         CORIOLIS(L) * CELLAREA(L));
  }
  const float dt = p.dtpass;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    FCORCV(L) += 0.0625f * SMOMV1(L) *
                 ((UHDYEN(LSECELL(L)) + UHDYEN(LS)) * FCORDP(LS) +
                  (UHDYEN(L) + UHDYEN(L + 1)) * FCORDP(L));
    FCORCU(L) += 0.0625f * SMOMU1(L) *
                 ((VHDXEN(LNCELL(L)) + VHDXEN(L)) * FCORDP(L) +
                  (VHDXEN(LNWCELL(L)) + VHDXEN(L - 1)) * FCORDP(L - 1));
    for (int K = 1; K <= kc; ++K) {
      FCORUK(L, K) = FCORCU(L);
      FCORVK(L, K) = FCORCV(L);
    }
    FUHDYE(L) = FUPRED(L) + dt * SUB(L) * RDXFACU(L) * FCORCU(L);
    FVHDXE(L) = FVPRED(L) - dt * SVB(L) * RDYFACV(L) * FCORCV(L);
  }
}

// Continuity residual of the step in the leapfrog form (m3/s).
void divergence(const ScaledPass& p) {
  const bool three = p.istl == 3;
  const RArr1& h0 = three ? H2P : H1P;
  const RArr1& u0 = three ? UHDY2E : UHDY1E;
  const RArr1& v0 = three ? VHDX2E : VHDX1E;
  ResidualExtremes x;
  for (int L = 2; L <= LA; ++L) {
    const float pb = PBMASK(L);
    if (pb == 0.0f) continue;
    const int LN = LNCELL(L);
    const float d = UHDYE(L + 1) + u0(L + 1) - UHDYE(L) - u0(L) + VHDXE(LN) + v0(LN) - VHDXE(L) - v0(L);
    x.add(pb * (CELLAREA(L) * p.dtpassi * (HP(L) - h0(L)) - QSUME(L) + INFILQ.value_or(L, 0.0f) +
                EVAPQ.value_or(L, 0.0f) + 0.5f * d),
          L);
  }
  x.lines("E13.5");
}

}  // namespace

void CALPUVF(int ISTL) {
  check_radiation_depths(kName);
  dump_lifecycle();
  const ScaledPass p = scaled_pass(ISTL);
  baroclinic_forcing(true, false);
  pass_face_depths(p);
  explicit_flows(p);
  pass(p, kPredictor);
  if (ISTL != 2) {
    corrector_forcing(p);
    pass(p, kCorrector);
  }
  groundwater(p);
  if (INEGDCHK > 0 && negative_depth_sweeps() && INEGDCHK == 2) scaled_crash_stop(kName, ISTL);
  if (IDIVEX == 1) divergence(p);
  if (IWETDRY > 0 && ISTL == 3) source_volume();
}

}  // namespace tamo

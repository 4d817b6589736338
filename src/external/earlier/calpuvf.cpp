// The diagonally scaled surface passes of the three-level scheme: the
// two-pass step CALPUVF and the single-solve passes CALPUVB1, CALPUVB2
// (see README.md of this folder).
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

namespace tamo {

using namespace earlier_detail;
using namespace external_detail;

namespace {

constexpr std::string_view kRowFormat = "(2I5,7(1X,E12.4))";
constexpr std::string_view kTermFormat = "(2I5,6(1X,E12.4))";

enum class Member { F, B1, B2, B3, B4 };

// The rows of the open-boundary cells: those of the two-pass solve (link
// and Courant factors k, m) or of the single-solve pass (link factor of
// the scaled pass, CC = CELLAREA/DT at fixed levels).
enum class BoundaryForm { TwoPass, SinglePass };
// What the old-level part of the right side is formed from: the level-1
// potential and flows (storage over the pass), the current ones (storage
// over one DT), or twice level 1 and level 2 (the corrector).
enum class OldTerm { Level1, Current, CorrectorMix };
// What the depth is advanced from and with: level 1 and the mean of the
// level-1 and new flows, level 2 and the mean of the level-2 and new
// flows, or level 2 and the corrector mix of the new, level-1 and level-2
// flows.
enum class DepthForm { Level1, Level2, CorrectorMix };

// The weights of one pass.
struct PassRule {
  BoundaryForm rows;
  float k, m;         // link and Courant factors of the two-pass rows
  float link;         // link factor of the single-pass rows
  OldTerm old;
  float old_storage;  // storage multiple of CELLAREA/DTPASS in the old term
  float old_flows;    // weight of the old divergence (times G)
  float rhs;          // weight of the explicit divergence and sources (times G)
  float sources;      // multiple of QSUME inside it
  float coef;         // interior coupling factor (times DTHALF G)
  float storage;      // storage multiple of CELLAREA/DTPASS in CC
  float grad;         // weight of the new surface gradient (times DTHALF)
  bool filter;        // time filter of the level-1 flows
  DepthForm depth;
  float span;         // depth step as a fraction of DTPASS
  bool corrector;
};

// The two-pass step: its predictor on a leapfrog and on a two-level pass,
// and its corrector.
constexpr PassRule kLeapfrogPredictor{BoundaryForm::TwoPass, 0.5f, 1.0f, 0.0f, OldTerm::Level1,
                                      1.0f, 0.5f, 0.5f, 2.0f, 0.5f, 1.0f, 1.0f, false,
                                      DepthForm::Level2, 1.0f, false};
constexpr PassRule kTwoLevelPredictor{BoundaryForm::TwoPass, 0.5f, 1.0f, 0.0f, OldTerm::Level1,
                                      1.0f, 0.5f, 0.5f, 2.0f, 0.5f, 1.0f, 1.0f, false,
                                      DepthForm::Level1, 1.0f, false};
constexpr PassRule kCorrector{BoundaryForm::TwoPass, 0.125f, 0.5f, 0.0f, OldTerm::CorrectorMix,
                              1.0f, 0.25f, 0.25f, 4.0f, 0.125f, 1.0f, 0.5f, false,
                              DepthForm::CorrectorMix, 1.0f, true};

// The single-solve pass: a two-level pass, and the leapfrog pass of B1
// (surface gradient 1/2 old, 1/2 new) and of B2 (1/4, 1/2, 1/4), both one
// DT of continuity from the current level with the level-1 flows filtered.
constexpr PassRule kSingleTwoLevel{BoundaryForm::SinglePass, 0.0f, 0.0f, 0.5f, OldTerm::Level1,
                                   1.0f, 0.5f, 0.5f, 2.0f, 0.5f, 1.0f, 1.0f, false,
                                   DepthForm::Level1, 1.0f, false};
constexpr PassRule kB1Leapfrog{BoundaryForm::SinglePass, 0.0f, 0.0f, 0.5f, OldTerm::Current,
                               2.0f, 0.5f, 0.5f, 2.0f, 0.5f, 2.0f, 1.0f, true,
                               DepthForm::Level1, 0.5f, false};
constexpr PassRule kB2Leapfrog{BoundaryForm::SinglePass, 0.0f, 0.0f, 0.25f, OldTerm::Current,
                               2.0f, 0.5f, 0.5f, 2.0f, 0.25f, 2.0f, 0.5f, true,
                               DepthForm::Level1, 0.5f, false};

std::string_view member_name(Member m) {
  switch (m) {
    case Member::F: return "CALPUVF";
    case Member::B1: return "CALPUVB1";
    case Member::B2: return "CALPUVB2";
    case Member::B3: return "CALPUVB3";
    case Member::B4: break;
  }
  return "CALPUVB4";
}

// The equation files are emptied on every call with IEQDUMP = 1 and on
// the call with N = 1 with IEQDUMP > 1: all five by the single-solve
// passes; by the two-pass step the five at N = 1, otherwise the three of
// the last call.
void dump_lifecycle(Member m) {
  const bool all = m == Member::F ? N == 1 && IEQDUMP > 1
                                  : IEQDUMP == 1 || (IEQDUMP > 1 && N == 1);
  if (all) {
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

// Explicit flows from the level-1 flows with the stresses, Coriolis,
// baroclinic and advective forcing over the pass and the surface gradient
// of the level-1 potential (into FUHDYE, FVHDXE), and with half of that
// gradient plus the current one (into FUPRED, FVPRED when keep is set, or
// into FUHDYE, FVHDXE when mixed is set).
void explicit_flows(const ScaledPass& p, bool keep, bool mixed) {
  const int la = LA;
  const float dt = p.dtpass, hdt = p.dthalf, ramp = RAMPFAC;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    const float gu = dt * RDXFACU(L) *
                     ((TAUSX1(L) - BSTRX(L)) * AREAU(L) + CORFUE(L) + FBUOYU(L) - ramp * EXFUE(L));
    const float gv = dt * RDYFACV(L) *
                     ((TAUSY1(L) - BSTRY(L)) * AREAV(L) - CORFVE(L) + FBUOYV(L) - ramp * EXFVE(L));
    const float cu = hdt * GCONDU(L) * HUSOLV(L), cv = hdt * GCONDV(L) * HVSOLV(L);
    const float du1 = P1(L) - P1(L - 1), dv1 = P1(L) - P1(LS);
    const float um = UHDY1E(L) + SUB(L) * (gu - cu * (0.5f * du1 + (P(L) - P(L - 1))));
    const float vm = VHDX1E(L) + SVB(L) * (gv - cv * (0.5f * dv1 + (P(L) - P(LS))));
    FUHDYE(L) = mixed ? um : UHDY1E(L) + SUB(L) * (gu - cu * du1);
    FVHDXE(L) = mixed ? vm : VHDX1E(L) + SVB(L) * (gv - cv * dv1);
    if (keep) {
      FUPRED(L) = um;
      FVPRED(L) = vm;
    }
  }
}

// The rows of the open-boundary cells of the single-solve pass: the link
// c = -f G DTHALF cond h_pass of the boundary face; a fixed-level row
// CC P = CC POB with CC = CELLAREA/DT and the known term -c POB added to
// the neighbour; a radiating row on the outgoing characteristic through
// the face, a = DTPASS sqrt(G h_stat) dx_inv, q = 2 sqrt(G h_stat) flow
// w_inv h_inv, taken times -1 so that its centre coefficient
// -c (1 + a)/(1 - a) is positive for a < 1:
//   CC = -c (1 + a)/(1 - a), kept coefficient -c, FPEXPL = -c (4 POB + s q)/(1 - a).
void boundary_rows_single(const ScaledPass& p, float f) {
  const float storage = p.istl == 2 ? 1.0f : 2.0f;
  for_each_slot(true, [&](const BoundarySlot& b) {
    const int L = b.L;
    CS(L) = CW(L) = CE(L) = CN(L) = 0.0f;
    const float c = -link_value(f, p.dthalf, b);
    if (b.radiating) {
      const float C = std::sqrt(G * b.hstat());
      const float a = p.dtpass * C * b.dxinv();
      const float q = 2.0f * C * b.flow() * b.winv() * b.hinv();
      CC(L) = -c * (1.0f + a) / (1.0f - a);
      (*b.kept)(L) = -c;
      FPEXPL(L) = -c * (4.0f * b.pob + b.s * q) / (1.0f - a);
      return;
    }
    CC(L) = storage * p.dtpassi * CELLAREA(L);
    FPEXPL(L) = CC(L) * b.pob;
    FPEXPL(b.nb) += -c * b.pob;
  });
}

// Storage of the old surface and the divergence of the older flows.
void old_level_terms(const ScaledPass& p, const PassRule& w) {
  const int la = LA;
  const float sdti = w.old_storage * p.dtpassi, wg = w.old_flows * G;
  const bool current = w.old == OldTerm::Current, mix = w.old == OldTerm::CorrectorMix;
  const RArr1& po = current ? P : P1;
  const RArr1& uo = current ? UHDYE : UHDY1E;
  const RArr1& vo = current ? VHDXE : VHDX1E;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    float d = uo(L + 1) - uo(L) + vo(LN) - vo(L);
    if (mix) d = 2.0f * d + (UHDY2E(L + 1) - UHDY2E(L) + VHDX2E(LN) - VHDX2E(L));
    FPEXPL(L) += PBMASK(L) * (sdti * CELLAREA(L) * po(L) - wg * d);
  }
}

// Right side with the explicit flows and sources, then the interior
// coefficients (cells with PBMASK > 0; boundary cells keep their rows).
void right_side_and_coefficients(const ScaledPass& p, const PassRule& w) {
  const int la = LA;
  const float g = G, sdti = w.storage * p.dtpassi, wq = w.rhs, q = w.sources;
  const float c0 = -w.coef * g * p.dthalf;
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
      CC(L) = pb * (sdti * CELLAREA(L) - CS(L) - CW(L) - CE(L) - CN(L));
    }
  }
}

// The equation files of a pass: the scaled rows with the elevation and the
// face terms, on the call with N = 1 also into "EQCOEF1.OUT" (the two-pass
// step adding the unscaled row of each cell below its scaled one) and
// "EQTERM1.OUT".
void equation_dumps(Member m, int istl) {
  auto scaled = [](int L, io::FList& r) {
    r << CGCS(L) << CGCW(L) << CGCC(L) << CGCE(L) << CGCN(L) << CGFP(L) << GI * P(L);
  };
  auto terms = [](int L, io::FList& r) {
    r << SUB(L) << SVB(L) << GCONDU(L) << GCONDV(L) << HUSOLV(L) << HVSOLV(L);
  };
  write_dump("EQCOEF.OUT", false, istl, scaled, kRowFormat);
  if (N == 1 && m != Member::F) write_dump("EQCOEF1.OUT", false, istl, scaled, kRowFormat);
  if (N == 1 && m == Member::F) {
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

// A row without a positive centre coefficient cannot be scaled
// symmetrically: the run stops naming the first such cell.
void check_centre_coefficients(Member m) {
  for (int L = 2; L <= LA; ++L)
    if (!(CC(L) > 0.0f))
      fatal(" " + std::string(member_name(m)) + ": NON-POSITIVE CENTRE COEFFICIENT " +
                io::fstring("(E12.4)", {CC(L)}).substr(1) + " AT " + std::to_string(IL(L)) + "," +
                std::to_string(JL(L)),
            {6, 8, 7});
}

// The scaled system solved: links to fixed-level cells removed, unit
// diagonal, CONGRAD from P as it stands, unscaled P, equation files.
void solve(Member m, const ScaledPass& p) {
  remove_fixed_links();
  if (m != Member::F) check_centre_coefficients(m);
  int istl = p.istl;
  if (LA >= 2) symmetric_scaling(false);
  CONGRAD(istl);
  if (LA >= 2) symmetric_unscaling();
  if (IEQDUMP >= 1) equation_dumps(m, p.istl);
}

// New flows, the time filter of the level-1 flows, depths by continuity,
// P, face depths and their reciprocals.
void new_state(const ScaledPass& p, const PassRule& w) {
  const int la = LA;
  const float hg = w.grad * p.dthalf;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    UHDYE(L) = SUB(L) * (FUHDYE(L) - hg * GCONDU(L) * HUSOLV(L) * (P(L) - P(L - 1)));
    UHE(L) = UHDYE(L) * RDYFACU(L);
    VHDXE(L) = SVB(L) * (FVHDXE(L) - hg * GCONDV(L) * HVSOLV(L) * (P(L) - P(LSCELL(L))));
    VHE(L) = VHDXE(L) * RDXFACV(L);
  }
  if (w.filter) {
    // Weight TFILTCOEF of the time filter (card 3).
    const float tf = RALTPUV;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
    for (int L = 2; L <= la; ++L) {
      UHDY1E(L) += tf * (UHDYE(L) - 2.0f * UHDY1E(L) + UHDY2E(L));
      VHDX1E(L) += tf * (VHDXE(L) - 2.0f * VHDX1E(L) + VHDX2E(L));
    }
  }
  const bool one = w.depth == DepthForm::Level1, corr = w.depth == DepthForm::CorrectorMix;
  const RArr1& h0 = one ? H1P : H2P;
  const RArr1& u0 = one ? UHDY1E : UHDY2E;
  const RArr1& v0 = one ? VHDX1E : VHDX2E;
  const bool gw = IGWATER > 0;
  const float dt = w.span * p.dtpass, g = G, gi = GI;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    float d;
    if (corr)
      d = 0.25f * (UHDYE(L + 1) - UHDYE(L) + VHDXE(LN) - VHDXE(L) +
                   2.0f * (UHDY1E(L + 1) - UHDY1E(L) + VHDX1E(LN) - VHDX1E(L)) +
                   (UHDY2E(L + 1) - UHDY2E(L) + VHDX2E(LN) - VHDX2E(L)));
    else
      d = 0.5f * (UHDYE(L + 1) + u0(L + 1) - UHDYE(L) - u0(L) + VHDXE(LN) + v0(LN) - VHDXE(L) -
                  v0(L));
    const float x = gw ? INFILQ(L) + EVAPQ(L) : 0.0f;
    const float pb = PBMASK(L);
    HP(L) = pb * (h0(L) + dt * RCELLAREA(L) * (QSUME(L) - d - x)) +
            (1.0f - pb) * (gi * P(L) - BELV(L));
    P(L) = g * (HP(L) + BELV(L));
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    HU(L) = 0.5f * (HP(L) + HP(L - 1));
    HV(L) = 0.5f * (HP(L) + HP(LSCELL(L)));
  }
  checked_reciprocals(p.istl);
}

// One pass: faces reset and right sides cleared, boundary rows, water
// exchange, old-level terms, the level shift of a leapfrog pass (not in
// the corrector), right side, coefficients, solve and the new state.
void pass(Member m, const ScaledPass& p, const PassRule& w) {
  restore_faces_and_clear();
  if (w.rows == BoundaryForm::TwoPass)
    boundary_rows_f(p, w.k, w.m, w.corrector);
  else
    boundary_rows_single(p, w.link);
  water_exchange(p);
  old_level_terms(p, w);
  if (p.istl == 3 && !w.corrector) level_shifts();
  right_side_and_coefficients(p, w);
  solve(m, p);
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

// Continuity residual of the call (m3/s): the storage change from the
// base depth h0 over the pass less the sources and half the divergence of
// the new flows (with_new) plus (u0, v0), times factor.
void divergence(const ScaledPass& p, const RArr1& h0, const RArr1& u0, const RArr1& v0,
                float factor, bool with_new = true) {
  const float wn = with_new ? 1.0f : 0.0f;
  ResidualExtremes x;
  for (int L = 2; L <= LA; ++L) {
    const float pb = PBMASK(L);
    if (pb == 0.0f) continue;
    const int LN = LNCELL(L);
    const float d = wn * (UHDYE(L + 1) - UHDYE(L) + VHDXE(LN) - VHDXE(L)) + u0(L + 1) - u0(L) +
                    v0(LN) - v0(L);
    x.add(factor * pb *
              (CELLAREA(L) * p.dtpassi * (HP(L) - h0(L)) - QSUME(L) +
               INFILQ.value_or(L, 0.0f) + EVAPQ.value_or(L, 0.0f) + 0.5f * d),
          L);
  }
  x.lines("E13.5");
}

// The closing steps of a call: soil water, negative depths (the crash path
// with INEGDCHK = 2), the residual lines and the source volume of a
// leapfrog step of a wet/dry run.
void closing(Member m, const ScaledPass& p) {
  groundwater(p);
  const bool f = m == Member::F, three = p.istl == 3;
  if (INEGDCHK > 0 && negative_depth_sweeps() && INEGDCHK == 2)
    scaled_crash_stop(member_name(m), p.istl,
                      f ? std::string_view("(2I4,6(1X,E9.2))") : kTermFormat);
  if (IDIVEX == 1) {
    if (f)
      divergence(p, three ? H2P : H1P, three ? UHDY2E : UHDY1E, three ? VHDX2E : VHDX1E, 1.0f);
    else if (m == Member::B1 || m == Member::B2)
      divergence(p, three ? H2P : H1P, UHDY1E, VHDX1E, three ? 2.0f : 1.0f);
    else
      divergence(p, three ? H2P : H1P, UHDY1E, VHDX1E, 1.0f, !three);
  }
  if (IWETDRY > 0 && three) source_volume();
}

// The single-solve pass of B1 (b2 false) or B2.
void single_pass(Member m, int istl) {
  check_radiation_slots(member_name(m), istl);
  dump_lifecycle(m);
  const ScaledPass p = scaled_pass(istl);
  baroclinic_forcing(true, false);
  pass_face_depths(p);
  const bool two = istl == 2;
  explicit_flows(p, false, !two && m == Member::B2);
  pass(m, p, two ? kSingleTwoLevel : m == Member::B2 ? kB2Leapfrog : kB1Leapfrog);
  closing(m, p);
}

// Explicit flows of the explicit pass: a leapfrog step from level 1 with
// the current surface gradient, or a two-level step with the mean of the
// current and level-1 gradients.
void explicit_pass_flows(const ScaledPass& p) {
  const int la = LA;
  const float dt = p.dtpass, hdt = p.dthalf, ramp = RAMPFAC;
  const bool three = p.istl == 3;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    const float xu = (TAUSX1(L) - BSTRX(L)) * AREAU(L) + CORFUE(L) + FBUOYU(L) - ramp * EXFUE(L);
    const float xv = (TAUSY1(L) - BSTRY(L)) * AREAV(L) - CORFVE(L) + FBUOYV(L) - ramp * EXFVE(L);
    const float cu = GCONDU(L) * HUSOLV(L), cv = GCONDV(L) * HVSOLV(L);
    if (three) {
      FUHDYE(L) = UHDY1E(L) + dt * SUB(L) * (RDXFACU(L) * xu - cu * (P(L) - P(L - 1)));
      FVHDXE(L) = VHDX1E(L) + dt * SVB(L) * (RDYFACV(L) * xv - cv * (P(L) - P(LS)));
    } else {
      FUHDYE(L) = UHDY1E(L) + SUB(L) * (dt * RDXFACU(L) * xu -
                                        hdt * cu * ((P(L) + P1(L)) - (P(L - 1) + P1(L - 1))));
      FVHDXE(L) = VHDX1E(L) + SVB(L) * (dt * RDYFACV(L) * xv -
                                        hdt * cv * ((P(L) + P1(L)) - (P(LS) + P1(LS))));
    }
  }
}

// The rows of the fixed-level cells of the explicit pass: the boundary
// potential in FPEXPL, CC = CELLAREA/DTPASS, no couplings.
void fixed_level_rows(const ScaledPass& p) {
  for_each_slot(true, [&](const BoundarySlot& b) {
    const int L = b.L;
    CS(L) = CW(L) = CE(L) = CN(L) = 0.0f;
    FPEXPL(L) = b.pob;
    CC(L) = CELLAREA(L) / p.dtpass;
  });
}

// Stops the explicit pass at its entry when a boundary slot radiates: the
// pass has no boundary row for it to take a depth from.
void refuse_radiation_slots(Member m) {
  for_each_slot(false, [&](const BoundarySlot& b) {
    if (b.radiating)
      fatal(" " + std::string(member_name(m)) + ": RADIATION BOUNDARY SLOT (" +
                std::string(b.side) + ", " + std::to_string(b.M) +
                ") IS NOT DEFINED FOR THE EXPLICIT PASS",
            {6, 8, 7});
  });
}

// The depth of continuity over the pass from base h0 with the sources and
// a divergence d (m3/s) of cell L, blended with the depth of the boundary
// potential at the fixed-level cells.
inline float explicit_depth(int L, const RArr1& h0, float dt, float d, bool gw) {
  float h = h0(L) + dt * RCELLAREA(L) * (QSUME(L) - d);
  if (gw) h -= dt * RCELLAREA(L) * (INFILQ(L) + EVAPQ(L));
  const float pb = PBMASK(L);
  return pb * h + (1.0f - pb) * (GI * FPEXPL(L) - BELV(L));
}

// CALPUVB3: sources over the pass, then the new flows, and the divergence
// of the mean of the new and level-1 flows times DTPASS/2 (two-level pass)
// or DTPASS/4 (leapfrog pass).
void explicit_b3(const ScaledPass& p) {
  const int la = LA;
  const bool three = p.istl == 3, gw = IGWATER > 0;
  const float dt = p.dtpass;
  const RArr1& h0 = three ? HP : H1P;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    FP(L) = h0(L) + dt * RCELLAREA(L) * QSUME(L);
    if (gw) FP(L) -= dt * RCELLAREA(L) * (INFILQ(L) + EVAPQ(L));
  }
  if (three) level_shifts();
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    VHDXE(L) = SVB(L) * FVHDXE(L);
    VHE(L) = VHDXE(L) * RDXFACV(L);
    UHDYE(L) = SUB(L) * FUHDYE(L);
    UHE(L) = UHDYE(L) * RDYFACU(L);
  }
  const float k = three ? 0.25f * dt : 0.5f * dt, gi = GI;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    const float d = (UHDYE(L + 1) + UHDY1E(L + 1)) - (UHDYE(L) + UHDY1E(L)) +
                    (VHDXE(LN) + VHDX1E(LN)) - (VHDXE(L) + VHDX1E(L));
    FP(L) -= k * RCELLAREA(L) * d;
    const float pb = PBMASK(L);
    HP(L) = pb * FP(L) + (1.0f - pb) * (gi * FPEXPL(L) - BELV(L));
  }
}

// CALPUVB4: continuity over the pass with the flows at entry (the mean of
// the current and level-1 flows on a two-level pass, the current ones on a
// leapfrog pass, which then filters the current level with TFILTCOEF
// before the level shift), the explicit flows becoming the new ones.
void explicit_b4(const ScaledPass& p) {
  const int la = LA, lc = LC;
  const bool three = p.istl == 3, gw = IGWATER > 0;
  const float dt = p.dtpass;
  for (int L = 1; L <= lc; ++L) UHDYEN(L) = VHDXEN(L) = 0.0f;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    const float d =
        three ? UHDYE(L + 1) - UHDYE(L) + VHDXE(LN) - VHDXE(L)
              : 0.5f * ((UHDYE(L + 1) + UHDY1E(L + 1)) - (UHDYE(L) + UHDY1E(L)) +
                        (VHDXE(LN) + VHDX1E(LN)) - (VHDXE(L) + VHDX1E(L)));
    FP(L) = explicit_depth(L, H1P, dt, d, gw);
    UHDYEN(L) = SUB(L) * FUHDYE(L);
    VHDXEN(L) = SVB(L) * FVHDXE(L);
  }
  if (three) {
    // Weight TFILTCOEF of the time filter (card 3).
    const float tf = RALTPUV;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
    for (int L = 2; L <= la; ++L) {
      UHDYE(L) += tf * (UHDY1E(L) - 2.0f * UHDYE(L) + UHDYEN(L));
      VHDXE(L) += tf * (VHDX1E(L) - 2.0f * VHDXE(L) + VHDXEN(L));
      HP(L) += tf * (H1P(L) - 2.0f * HP(L) + FP(L));
    }
    level_shifts();
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    VHDXE(L) = VHDXEN(L);
    VHE(L) = VHDXEN(L) * RDXFACV(L);
    UHDYE(L) = UHDYEN(L);
    HP(L) = FP(L);
    UHE(L) = UHDYE(L) * RDYFACU(L);
  }
}

// P and face depths from the new depths, then the reciprocals.
void derived_fields(const ScaledPass& p) {
  const int la = LA;
  const float g = G;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) P(L) = g * (HP(L) + BELV(L));
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    HU(L) = 0.5f * (HP(L) + HP(L - 1));
    HV(L) = 0.5f * (HP(L) + HP(LSCELL(L)));
  }
  checked_reciprocals(p.istl);
}

// The explicit pass of B3 or B4.
void explicit_pass(Member m, int istl) {
  refuse_radiation_slots(m);
  dump_lifecycle(m);
  const ScaledPass p = scaled_pass(istl);
  baroclinic_forcing(true, false);
  pass_face_depths(p);
  explicit_pass_flows(p);
  restore_faces_and_clear();
  fixed_level_rows(p);
  water_exchange(p);
  if (m == Member::B3)
    explicit_b3(p);
  else
    explicit_b4(p);
  derived_fields(p);
  closing(m, p);
}

}  // namespace

void CALPUVB3(int ISTL) { explicit_pass(Member::B3, ISTL); }
void CALPUVB4(int ISTL) { explicit_pass(Member::B4, ISTL); }

void CALPUVF(int ISTL) {
  check_radiation_depths("CALPUVF");
  dump_lifecycle(Member::F);
  const ScaledPass p = scaled_pass(ISTL);
  baroclinic_forcing(true, false);
  pass_face_depths(p);
  explicit_flows(p, ISTL != 2, false);
  pass(Member::F, p, ISTL == 2 ? kTwoLevelPredictor : kLeapfrogPredictor);
  if (ISTL != 2) {
    corrector_forcing(p);
    pass(Member::F, p, kCorrector);
  }
  closing(Member::F, p);
}

void CALPUVB1(int ISTL) { single_pass(Member::B1, ISTL); }
void CALPUVB2(int ISTL) { single_pass(Member::B2, ISTL); }

}  // namespace tamo

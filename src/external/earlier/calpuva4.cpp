// CALPUVA4 to CALPUVA7: the earlier three-level surface passes with wetting
// and drying, sub-grid channel links, soil water and (all but CALPUVA5) the
// friction options of IWETDRY, one pass engine for all four (see README.md
// of this folder). CALPUVA5 decides ahead of the solve which faces may carry
// flow, from the surface extrapolated to the new level, and cuts negative
// depths at zero.
//
// The rows are assembled unscaled, as continuity times G over the pass,
//
//   CC P + CS P(LS) + CW P(L-1) + CE P(L+1) + CN P(LN) = FP,
//   CW = -1/2 G DELTD2 PBMASK SUB GCONDU RFRICU HUSOLV,
//   CC = PBMASK (CELLAREA DELTI - CS - CW - CE - CN), DELTI = 1/DELT,
//
// so that a dry face (SUB = 0) simply drops out of its two rows. After the
// solve the depths follow from continuity; the sub-grid channel iteration
// and the wet/dry pass may then change link flows or face switches and send
// the call back to the assembly with a rebuilt right side.
//
// Reads the levels of depths, transports and P, the geometry and saved face
// switches (SUBINI, SVBINI, HWFACU, HWFACV), the face wet and dry depths
// HWETU, HDRYU, HWETV, HDRYV, the stresses, the Coriolis and explicit
// momentum terms, the friction data (STBX, STBY, U, V, VATU, UATV, BFEXPWT,
// BFIMPWT, VELFMIN), the sources and soil-water data, the open-boundary and
// link tables and the controls. Writes the new state, IDRY, the face
// switches and working baroclinic factors, the systems and solver copy,
// HUSOLV, HVSOLV, RFRICU, RFRICV, FPEXPL, the link flows, VOLTOT, VOLTOT0,
// the dump files and the reports.
#include <algorithm>
#include <cmath>
#include <string>

#include "external/earlier/earlier.hpp"
#include "external/earlier/scaled.hpp"
#include "external/earlier/stages.hpp"
#include "external/eqdump.hpp"
#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "restart/restart.hpp"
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

using namespace earlier_detail;
using namespace external_detail;

namespace {

constexpr std::string_view kCoefFormat = "(2I5,6(1X,E12.4))";
constexpr std::string_view kTermFormat = "(3I4,8(1X,E9.2))";
// The member of the call, for its messages.
const char* kName = "CALPUVA4";

// Work arrays of the predictive blocking (CALPUVA5): the previous surface
// potential floored at the bed, the expected new potential and the trial
// face transports; sized once for the grid.
RArr1 P1FLOOR, PEXT, UHDYT, VHDXT;

// The counters of one call: face-depth passes, wet/dry re-solves and
// channel iterations.
struct Counts {
  int pass = 0, ncordry = 0, mdchitr = 0;
};

// ---- Once per call -----------------------------------------------------------

// Explicit face transports of the pass from the old level, the old surface
// gradient taken on the potential pold (P1, or P1 floored at the bed).
void explicit_transports_a4(const Pass& p, const RArr1& pold) {
  explicit_face_transports(p.delt, p.deltd2, UHDY1E, VHDX1E, pold, HUSOLV, HVSOLV, GCONDU, GCONDV);
}

// Implicit bottom friction by IWETDRY: the implicit share of the linear
// drag (10 and more, card 5 item 10 >= 1), the friction-balance factors of
// 3 and 4 with the explicit transports dropped, the explicit transports
// dropped alone for 2 and less.
void friction_factors_a4(const Pass& p, bool none) {
  const int la = LA;
  RFRICU(1) = RFRICV(1) = RFRICU(LC) = RFRICV(LC) = 0.0f;
  for (int L = 2; L <= la; ++L) RFRICU(L) = RFRICV(L) = 1.0f;
  if (none) return;
  const int iw = IWETDRY;
  if (iw >= 10) {
    if (IBSTROPT3 >= 1) bottom_drag_factors(p.delt);
    return;
  }
  if (iw >= 5) return;
  if (iw >= 3) {
    const float hdt = p.deltd2, vmin = VELFMIN;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
    for (int L = 2; L <= la; ++L) {
      const float su = std::sqrt(VATU(L) * VATU(L) + U(L, 1) * U(L, 1));
      const float sv = std::sqrt(UATV(L) * UATV(L) + V(L, 1) * V(L, 1));
      RFRICU(L) = 1.0f / (RHU(L) * hdt * STBX(L) * std::max(su, vmin));
      RFRICV(L) = 1.0f / (RHV(L) * hdt * STBY(L) * std::max(sv, vmin));
    }
  }
  for (int L = 2; L <= la; ++L) FUHDYE(L) = FVHDXE(L) = 0.0f;
}

// The four faces of cell L (the U faces of L and L+1, the V faces of L and
// LN) set to their saved switches and baroclinic factors, or closed.
void restore_cell_faces(int L) {
  const int LN = LNCELL(L);
  SUB(L) = SUBINI(L);
  SUB(L + 1) = SUBINI(L + 1);
  SVB(L) = SVBINI(L);
  SVB(LN) = SVBINI(LN);
  HWFACU1(L) = HWFACU(L);
  HWFACU1(L + 1) = HWFACU(L + 1);
  HWFACV1(L) = HWFACV(L);
  HWFACV1(LN) = HWFACV(LN);
}
void close_cell_faces(int L) {
  const int LN = LNCELL(L);
  SUB(L) = SUB(L + 1) = SVB(L) = SVB(LN) = 0.0f;
  HWFACU1(L) = HWFACU1(L + 1) = HWFACV1(L) = HWFACV1(LN) = 0.0f;
}

// A three-level pass counts the passes a dry cell has stayed dry; the faces
// of a wet cell, or of a dry one that has waited IDRYOPT passes, reopen.
// In L order: a later dry cell closes a face an earlier wet one reopened.
// Staggered: three sweeps, the cell's own (west and south) faces with the
// count, then its east faces, then its north faces by the count the first
// sweep left, so that a dry cell's east and north faces reopen one pass
// before its own.
void dry_cell_faces(bool staggered) {
  const int wait = IDRYOPT;
  if (staggered) {
    for (int L = 2; L <= LA; ++L) {
      bool open = IDRY(L) == 0;
      if (!open && IDRY(L) == wait) {
        IDRY(L) = 0;
        open = true;
      } else if (!open) {
        IDRY(L) = IDRY(L) + 1;
      }
      SUB(L) = open ? SUBINI(L) : 0.0f;
      SVB(L) = open ? SVBINI(L) : 0.0f;
      HWFACU1(L) = open ? HWFACU(L) : 0.0f;
      HWFACV1(L) = open ? HWFACV(L) : 0.0f;
    }
    for (int L = 2; L <= LA; ++L) {
      const bool open = IDRY(L) == 0 || IDRY(L) == wait;
      SUB(L + 1) = open ? SUBINI(L + 1) : 0.0f;
      HWFACU1(L + 1) = open ? HWFACU(L + 1) : 0.0f;
    }
    for (int L = 2; L <= LA; ++L) {
      const int LN = LNCELL(L);
      const bool open = IDRY(L) == 0 || IDRY(L) == wait;
      SVB(LN) = open ? SVBINI(LN) : 0.0f;
      HWFACV1(LN) = open ? HWFACV(LN) : 0.0f;
    }
    return;
  }
  for (int L = 2; L <= LA; ++L) {
    if (IDRY(L) == 0) {
      restore_cell_faces(L);
    } else if (IDRY(L) == wait) {
      IDRY(L) = 0;
      restore_cell_faces(L);
    } else {
      close_cell_faces(L);
      IDRY(L) = IDRY(L) + 1;
    }
  }
}

// The open-boundary entries of one side: the face of the entry's row that
// points inward, with the neighbour across it.
struct Side {
  const char* name;
  int count;
  const IArr1 &cells, &kind, &ser;
  const RArr2 &pcos, &psin;
  char dir;  // 'W', 'E', 'S', 'N': the side
};

// Open-boundary rows. A prescribed cell holds P = PB (CC = area/DELT) and
// its inside neighbour takes the known coupling into its old-level right
// side (added, so a cell beside two prescribed cells keeps both); a
// radiating cell carries the outgoing characteristic through its inward
// face, C = sqrt(G h) DELT / dx:
//   CC = c (1 + C)/(1 - C), FPEXPL = c (4 PB + s 2 sqrt(G h) q)/(1 - C),
// c the inward coefficient, q the explicit face transport per unit width
// and depth, s = -1 on the west and south sides.
void boundary_rows_a4(const Pass& p) {
  const Side sides[] = {
      {"WEST", NELW, LELW, IELW, NPSOBW, PCOSW, PSINW, 'W'},
      {"EAST", NELE, LELE, IELE, NPSOBE, PCOSE, PSINE, 'E'},
      {"SOUTH", NELS, LELS, IELS, NPSOBS, PCOSS, PSINS, 'S'},
      {"NORTH", NELN, LELN, IELN, NPSOBN, PCOSN, PSINN, 'N'},
  };
  const float f = -0.5f * G * p.deltd2;
  for (const Side& sd : sides)
    for (int M = 1; M <= sd.count; ++M) {
      const int L = sd.cells(M);
      const float a = CELLAREA(L) * p.delti;
      const float pb = boundary_potential(sd.ser(M), sd.pcos, sd.psin, M);
      const bool u = sd.dir == 'W' || sd.dir == 'E';
      const int K = sd.dir == 'W' ? L + 1 : sd.dir == 'S' ? LNCELL(L) : L;
      const int Li = sd.dir == 'W'   ? L + 1
                     : sd.dir == 'E' ? L - 1
                     : sd.dir == 'S' ? LNCELL(L)
                                     : LSCELL(L);
      const float c =
          u ? f * GCONDU(K) * RFRICU(K) * HUSOLV(K) : f * GCONDV(K) * RFRICV(K) * HVSOLV(K);
      float* inward = sd.dir == 'W'   ? &CE(L)
                      : sd.dir == 'E' ? &CW(L)
                      : sd.dir == 'S' ? &CN(L)
                                      : &CS(L);
      CS(L) = CW(L) = CE(L) = CN(L) = 0.0f;
      if (sd.kind(M) <= 0) {
        CC(L) = a;
        FPEXPL(L) = a * pb;
        FPEXPL(Li) = FPEXPL(Li) - c * pb;
        continue;
      }
      const float hs = u ? HSTATU(K) : HSTATV(K);
      const float s = std::sqrt(G * hs);
      const float r = p.delt * s * (u ? RDXFACU(K) : RDYFACV(K));
      if (r == 1.0f)
        fatal(" " + std::string(kName) + ": RADIATION ROW WITH C = 1 ON THE " + sd.name +
                  " SIDE, ENTRY " + std::to_string(M),
              {6, 8, 7});
      const float q = u ? FUHDYE(K) * RDYFACU(K) * RHU(K) : FVHDXE(K) * RDXFACV(K) * RHV(K);
      const float sgn = sd.dir == 'W' || sd.dir == 'S' ? -1.0f : 1.0f;
      *inward = c;
      CC(L) = (1.0f + r) * c / (1.0f - r);
      FPEXPL(L) = (4.0f * pb + sgn * 2.0f * s * q) * c / (1.0f - r);
    }
}

// The face depths of the surface gradient after the boundary rows: the
// mid-pass extrapolation 2 H - H1 (H where that is not positive) on a
// leapfrog pass, H on a correction pass.
void second_face_depths(const Pass& p) {
  const int la = LA;
  if (!p.three) {
    for (int L = 2; L <= la; ++L) {
      HUSOLV(L) = HU(L);
      HVSOLV(L) = HV(L);
    }
    return;
  }
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const float hu = 2.0f * HU(L) - H1U(L), hv = 2.0f * HV(L) - H1V(L);
    HUSOLV(L) = hu > 0.0f ? hu : HU(L);
    HVSOLV(L) = hv > 0.0f ? hv : HV(L);
  }
}

// ---- Predictive face blocking ---------------------------------------------

void ensure_blocking_fields() {
  for (RArr1* a : {&P1FLOOR, &PEXT, &UHDYT, &VHDXT}) a->ensure(LC);
}

// Face depths of the explicit surface gradient on the previous level and
// the previous potential, both never below the bed; the dummy cells count
// as dry ground.
void floored_old_level() {
  const int la = LA;
  const float g = G;
  P1FLOOR(1) = g * BELV(1);
  P1FLOOR(LC) = g * BELV(LC);
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    HUSOLV(L) = std::max(H1U(L), 0.0f);
    HVSOLV(L) = std::max(H1V(L), 0.0f);
    P1FLOOR(L) = std::max(g * BELV(L), P1(L));
  }
}

// Faces that may carry flow in this pass, judged ahead of the solve from
// the surface expected at the new level (extrapolated on a leapfrog pass):
// a face between two cells expected dry (not deeper than HWETTH) closes, a
// face with one dry side closes when its trial transport would leave the
// dry cell; every face starts from its saved switch.
void predictive_blocking(const Pass& p) {
  const int la = LA;
  const float hdt = p.deltd2, g = G, gw = G * HWETTH;
  const bool three = p.three;
  PEXT(1) = PEXT(LC) = 0.0f;
  UHDYT(1) = UHDYT(LC) = VHDXT(1) = VHDXT(LC) = 0.0f;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    if (three) {
      PEXT(L) = std::max(2.0f * P(L) - P1(L), 0.0f);
      HUSOLV(L) = std::max(2.0f * HU(L) - H1U(L), 0.0f);
      HVSOLV(L) = std::max(2.0f * HV(L) - H1V(L), 0.0f);
    } else {
      PEXT(L) = std::max(P(L), 0.0f);
      HUSOLV(L) = std::max(HU(L), 0.0f);
      HVSOLV(L) = std::max(HV(L), 0.0f);
    }
  }
  // Trial transports on the switches the previous call left.
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LS = LSCELL(L);
    UHDYT(L) =
        SUB(L) * (FUHDYE(L) - hdt * GCONDU(L) * RFRICU(L) * HUSOLV(L) * (PEXT(L) - PEXT(L - 1)));
    SUB(L) = SUBINI(L);
    VHDXT(L) =
        SVB(L) * (FVHDXE(L) - hdt * GCONDV(L) * RFRICV(L) * HVSOLV(L) * (PEXT(L) - PEXT(LS)));
    SVB(L) = SVBINI(L);
  }
  const int lc = LC;
  auto wet = [&](int K) { return K != 1 && K != lc && PEXT(K) - gw > g * BELV(K); };
  // One rule for both faces: a is the west (south) cell, b the east (north)
  // one, q the trial transport from a to b.
  auto blocked = [](bool a, bool b, float q) {
    if (a && b) return false;
    if (a) return q < 0.0f;
    if (b) return q > 0.0f;
    return true;
  };
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const bool here = wet(L);
    if (blocked(wet(L - 1), here, UHDYT(L))) SUB(L) = 0.0f;
    if (blocked(wet(LSCELL(L)), here, VHDXT(L))) SVB(L) = 0.0f;
  }
}

// ---- Sub-grid channel links ------------------------------------------------

// The link table under the names of this pass: type, host, U-side and
// V-side channel cells; the flows QCHNU, QCHNV run from the channel cell
// to the host.
int link_type(int m) { return ICHNTYP(m); }
int host(int m) { return LCHNH(m); }
int uside(int m) { return LCHNU(m); }
int vside(int m) { return LCHNV(m); }

void reset_link_flows() {
  for (int m = 1; m <= NMDCH; ++m) QCHNU(m) = QCHNV(m) = MDCHQUN(m) = MDCHQVN(m) = 0.0f;
}

// Link flows into the right side: each flow gained by the host, lost by
// its channel cell.
void link_terms() {
  const float g = G;
  for (int m = 1; m <= NMDCH; ++m) {
    const int t = link_type(m), lh = host(m);
    if (t == 1 || t == 3) {
      FP(lh) += g * QCHNU(m);
      FP(uside(m)) -= g * QCHNU(m);
    }
    if (t == 2 || t == 3) {
      FP(lh) += g * QCHNV(m);
      FP(vside(m)) -= g * QCHNV(m);
    }
  }
}

// Right side from the old level, the explicit transports through the open
// faces, the sources and the soil-water losses.
void right_side_a4() {
  const int la = LA;
  const float hg = 0.5f * G, g = G;
  const bool gw = IGWATER > 0;
#pragma omp parallel for schedule(static) if (la > NPARCELLS)
  for (int L = 2; L <= la; ++L) {
    const int LN = LNCELL(L);
    float fp = FPEXPL(L) - hg * PBMASK(L) *
                               (SVB(LN) * FVHDXE(LN) + SUB(L + 1) * FUHDYE(L + 1) -
                                SUB(L) * FUHDYE(L) - SVB(L) * FVHDXE(L) - 2.0f * QSUME(L));
    if (gw) fp -= g * PBMASK(L) * (INFILQ(L) + EVAPQ(L));
    FP(L) = fp;
  }
}

// The right side once more after a re-solve decision: links of a dry host
// only give water to it.
void rebuild_right_side() {
  right_side_a4();
  for (int m = 1; m <= NMDCH; ++m)
    if (IDRY(host(m)) > 0) {
      QCHNU(m) = std::max(QCHNU(m), 0.0f);
      QCHNV(m) = std::max(QCHNV(m), 0.0f);
    }
  link_terms();
}

// ---- Solve loop ---------------------------------------------------------------

// The rows of every continuity cell (open-boundary cells keep the rows of
// their boundary entries), the smallest centre coefficient, the prescribed
// couplings removed and the solver copy scaled by 1/CCMIN.
void assemble(const Pass& p) {
  coefficients<kEarlierRounding>(p.delt, HUSOLV, HVSOLV, GCONDU, GCONDV);
  // The smallest centre coefficient (the first cell of equal values); a
  // radiating row may make it negative, which is legal.
  int lmin = 2;
  const float ccmin = smallest_diagonal<kEarlierRounding>(lmin);
  if (ccmin == 0.0f || !std::isfinite(ccmin)) {
    const std::string line = " " + std::string(kName) + ": SMALLEST CENTRE COEFFICIENT" +
                             io::fstring("(1X,E12.4,' AT I,J =',2I5)", {ccmin, IL(lmin), JL(lmin)});
    report_line(line);
    stop_run(1, line);
  }
  remove_prescribed_couplings(true);
  CC(1) = CC(LC) = 1.0f;
  solver_copies(ccmin);
}

// Equation dumps of one solve: header N and the re-solve count, the rows of
// the solver copy to "EQCOEF.OUT" (and "EQCOEF1.OUT" at N = 1), the face
// terms to "EQTERM.OUT" at N = 1 and 2.
void write_coef(std::string_view name, bool fresh, int ncordry) {
  write_dump(
      name, fresh, ncordry,
      [](int L, io::FList& l) {
        l << CGCS(L) << CGCW(L) << CGCC(L) << CGCE(L) << CGCN(L) << CGFP(L);
      },
      kCoefFormat);
}
void write_term(bool fresh, int ncordry) {
  write_dump(
      "EQTERM.OUT", fresh, ncordry,
      [](int L, io::FList& l) {
        l << IDRY(L) << SUB(L) << SVB(L) << GCONDU(L) << GCONDV(L) << RFRICU(L) << RFRICV(L)
          << HUSOLV(L) << HVSOLV(L);
      },
      kTermFormat, kCoefFormat);
}
void equation_dumps(int ncordry) {
  write_coef("EQCOEF.OUT", false, ncordry);
  if (N == 1) write_coef("EQCOEF1.OUT", false, ncordry);
  if (N == 1 || N == 2) write_term(false, ncordry);
}

// Half the net outflow of cell L over the old and new transports (m3/s).
inline float half_divergence(const OldLevel& o, int L) {
  const int LN = LNCELL(L);
  return 0.5f *
         (VHDXE(LN) + o.v(LN) + UHDYE(L + 1) + o.u(L + 1) - UHDYE(L) - o.u(L) - VHDXE(L) - o.v(L));
}

// The link flows moved between the host and its channel cells over the pass.
void link_depth_exchange(const Pass& p) {
  for (int m = 1; m <= NMDCH; ++m) {
    const int t = link_type(m), lh = host(m);
    if (t == 1 || t == 3) {
      HP(lh) += p.delt * RCELLAREA(lh) * QCHNU(m);
      HP(uside(m)) -= p.delt * RCELLAREA(uside(m)) * QCHNU(m);
    }
    if (t == 2 || t == 3) {
      HP(lh) += p.delt * RCELLAREA(lh) * QCHNV(m);
      HP(vside(m)) -= p.delt * RCELLAREA(vside(m)) * QCHNV(m);
    }
  }
}

// The face depth of a face (half the two cell depths) and its thresholds:
// face 0 the U face of L, 1 that of L+1, 2 the V face of L, 3 that of LN.
struct Face {
  int cell;  // the cell the face is stored under
  bool u;
  int nb;  // the neighbour across it
};
inline Face cell_face(int L, int k) {
  switch (k) {
    case 0:
      return {L, true, L - 1};
    case 1:
      return {L + 1, true, L + 1};
    case 2:
      return {L, false, LSCELL(L)};
    default:
      break;
  }
  return {LNCELL(L), false, LNCELL(L)};
}
inline float face_depth(int L, const Face& f) { return 0.5f * (HP(L) + HP(f.nb)); }
inline float saved_switch(const Face& f) { return f.u ? SUBINI(f.cell) : SVBINI(f.cell); }
inline float wet_depth(const Face& f) { return f.u ? HWETU(f.cell) : HWETV(f.cell); }
inline float dry_depth(const Face& f) { return f.u ? HDRYU(f.cell) : HDRYV(f.cell); }
inline float& face_switch(const Face& f) { return f.u ? SUB(f.cell) : SVB(f.cell); }
inline float& face_bfac(const Face& f) { return f.u ? HWFACU1(f.cell) : HWFACV1(f.cell); }
inline float saved_bfac(const Face& f) { return f.u ? HWFACU(f.cell) : HWFACV(f.cell); }

// Soil-water flows of a dry cell L (IDRY > 0, depth h): with IGWATER = 1
// reduced in proportion so that they leave 1.01 HDRYTH in a cell below
// HDRYTH, with IGWATER = 2 removed.
void dry_soil_cut(int L, float h, float delti) {
  if (IDRY(L) <= 0) return;
  if (IGWATER == 1 && h < HDRYTH) {
    const float s = INFILQ(L) + EVAPQ(L);
    if (s > 0.0f) {
      const float v = CELLAREA(L) * delti * (1.01f * HDRYTH - h);
      INFILQ(L) = std::max(INFILQ(L) - v * INFILQ(L) / s, 0.0f);
      EVAPQ(L) = std::max(EVAPQ(L) - v * EVAPQ(L) / s, 0.0f);
    }
  } else if (IGWATER == 2) {
    INFILQ(L) = EVAPQ(L) = 0.0f;
  }
}

// Flow out of channel cell c into its host that brings the cell to the
// depth of the surface potential pt over the pass (m3/s), less the cell's
// own soil-water losses when soil is set.
float required_flow(const Pass& p, const OldLevel& o, int c, float pt, bool soil) {
  const float e = soil && IGWATER > 0 ? INFILQ(c) + EVAPQ(c) : 0.0f;
  return QSUME(c) - CELLAREA(c) * p.delti * (GI * pt - BELV(c) - o.h(c)) - half_divergence(o, c) -
         e;
}

// Area-weighted mean surface potential of a link's cells.
float common_potential(int m) {
  const int t = link_type(m), lh = host(m);
  double a = CELLAREA(lh), s = static_cast<double>(CELLAREA(lh)) * P(lh);
  if (t == 1 || t == 3) {
    a += CELLAREA(uside(m));
    s += static_cast<double>(CELLAREA(uside(m))) * P(uside(m));
  }
  if (t == 2 || t == 3) {
    a += CELLAREA(vside(m));
    s += static_cast<double>(CELLAREA(vside(m))) * P(vside(m));
  }
  return static_cast<float>(s / a);
}

// Time of the pass in days for "MODCHAN.DIA".
double link_time_days() {
  if (IDTDYN != 0) return TIMESEC / 86400.0;
  return (static_cast<double>(TUNIT) * TSTART + static_cast<double>(N) * DT) / 86400.0;
}

// How a member's links are estimated and logged: every link levelled to
// the common surface (else a V-side link of a shallow host holds the host
// at HDRYTH), the soil-water losses taken from every partner (else from a
// U-side-only link's partner alone), the iteration line written at every
// pass (else only with ILOGSTEP > 0), its exponent field.
struct LinkRules {
  bool common_level = false, soil_every_type = true, log_always = true;
  const char* efield = "E13.5";
};

void link_log_line(const LinkRules& r, int mdchitr, float err) {
  if (!r.log_always && ILOGSTEP <= 0) return;
  io::Unit* log = run_log();
  if (!log) return;
  log->write_line(io::fstring("(' MDCHITR = ',I5,'  QCHERM = '," + std::string(r.efield) + ")",
                              {mdchitr, err}));
}

void write_link_diagnostic() {
  open_dump("MODCHAN.DIA", true);
  io::Unit& u = io::get(kDumpUnit);
  io::fwrite(u, "(' TIME = ',F12.5)", {link_time_days()});
  u.write_line("");
  for (int m = 1; m <= NMDCH; ++m) io::fwrite(u, "(2X,I5,2(2X,E12.4))", {m, QCHNU(m), MDCHQUN(m)});
  io::close(kDumpUnit);
}

// One channel iteration: host faces, new link flows toward the common
// surface of each link, then the decision. With common_level every link
// levels to the common surface or carries nothing; otherwise a V-side link
// of a shallow host holds the host at HDRYTH. Returns true when the call goes
// back to the assembly.
bool channel_iteration(const Pass& p, Counts& k, const LinkRules& r) {
  const bool common_level = r.common_level;
  const OldLevel o = old_level(p);
  // Faces of the hosts closed where too shallow (MDCHHCK = 1, the reader's
  // NMDCHOUT position).
  if (NMDCHOUT == 1)
    for (int m = 1; m <= NMDCH; ++m) {
      const int L = host(m);
      const float h = HP(L);
      int n = 0;
      for (int f = 0; f < 4; ++f) {
        const Face fc = cell_face(L, f);
        if (face_depth(L, fc) <= wet_depth(fc) || saved_switch(fc) == 0.0f) {
          face_switch(fc) = 0.0f;
          face_bfac(fc) = 0.0f;
          ++n;
        }
      }
      if (h <= HDRYTH && IDRY(L) == 0) {
        close_cell_faces(L);
        IDRY(L) = 1;
      } else if (n == 4 && IDRY(L) == 0) {
        IDRY(L) = 1;
      }
      dry_soil_cut(L, h, p.delti);
    }
  // New flows (the rewetting switch MDCHRWT is the reader's IMDCHOUT).
  float erru = -1.0e10f, errv = -1.0e10f;
  for (int m = 1; m <= NMDCH; ++m) {
    const int t = link_type(m), lh = host(m);
    float qu = 0.0f, qv = 0.0f;
    const bool active = HP(lh) > HDRYTH && IDRY(lh) == 0;
    const bool rewet = !active && HP(lh) <= HDRYTH && IMDCHOUT == 1;
    const bool typed = t >= 1 && t <= 3;
    if (typed && (active || (rewet && IDRY(lh) >= IDRYOPT))) {
      const float pm = common_potential(m);
      const float above = GI * pm - BELV(lh);
      // Whether the common surface can carry the link (else no flow), the
      // surface the channel cells are brought to, and whether the link
      // takes part in the convergence test at all.
      bool carries = true, counted = true;
      float pt = pm;
      if (active) {
        if (common_level || t == 1) {
          carries = above > 0.0f;
        } else if (above <= HDRYTH) {
          pt = G * (BELV(lh) + HDRYTH);  // the host held at the drying depth
        }
      } else {
        carries = above > HP(lh);  // re-wetting attempt
        if (!carries && !common_level && t != 1) counted = false;
      }
      if (counted) {
        if (carries) {
          MDCHP(m) = pt;
          const bool soil = r.soil_every_type || t == 1;
          if (t != 2) qu = required_flow(p, o, uside(m), pt, soil);
          if (t != 1) qv = required_flow(p, o, vside(m), pt, soil);
        }
        if (t != 2) erru = std::max(erru, std::abs(qu - QCHNU(m)));
        if (t != 1) errv = std::max(errv, std::abs(qv - QCHNV(m)));
      }
      MDCHSET(m) = counted ? 1 : 0;
    } else if (rewet) {
      QCHNU(m) = QCHNV(m) = 0.0f;
    }
    MDCHQUN(m) = qu;
    MDCHQVN(m) = qv;
  }
  const float tol = MDCHWT;
  if (erru < tol && errv < tol) {
    link_log_line(r, k.mdchitr, std::max(erru, errv));
    return false;
  }
  if (k.mdchitr < MDCHITM) {
    for (int m = 1; m <= NMDCH; ++m)
      if (MDCHSET(m) == 1) {
        QCHNU(m) = MDCHQUN(m);
        QCHNV(m) = MDCHQVN(m);
      }
    for (int L = 2; L <= LA; ++L) P(L) = 0.0f;
    k.mdchitr = k.mdchitr + 1;
    rebuild_right_side();
    return true;
  }
  write_link_diagnostic();
  link_log_line(r, k.mdchitr, std::max(erru, errv));
  return false;
}

// The wet/dry pass over the new depths: faces shallower than their wet
// depth take the fractional switch (hf - dry depth)/(HWETTH - HDRYTH) of
// their saved one, a cell at or below HDRYTH closes its faces and counts as
// dry, so does a deeper cell whose four faces are wetting with saved
// switches under 1/2 in sum. Serial in L order: a cell's sweep reads face
// switches set by its neighbours before it. Without fractional switches a
// shallow face closes outright. Returns whether anything changed.
bool wet_dry_pass(const Pass& p, bool fractional) {
  open_dump("DRYWET.LOG", false);
  io::close(kDumpUnit);
  bool changed = false;
  const float r = 1.0f / (HWETTH - HDRYTH);
  for (int L = 2; L <= LA; ++L) {
    const float h = HP(L);
    int n = 0;
    float s = 0.0f;
    for (int f = 0; f < 4; ++f) {
      const Face fc = cell_face(L, f);
      const float hf = face_depth(L, fc);
      if (hf <= wet_depth(fc) || saved_switch(fc) == 0.0f) {
        float& sw = face_switch(fc);
        if (sw == 1.0f) changed = true;
        sw = fractional ? std::max((hf - dry_depth(fc)) * r, 0.0f) * saved_switch(fc) : 0.0f;
        face_bfac(fc) = sw * saved_bfac(fc);
        ++n;
        s += saved_switch(fc);
      }
    }
    if (h > HDRYTH) {
      if (n == 4 && s < 0.5f && IDRY(L) == 0) {
        IDRY(L) = 1;
        changed = true;
      }
    } else {
      if (IDRY(L) == 0) {
        IDRY(L) = 1;
        changed = true;
      }
      close_cell_faces(L);
    }
  }
  for (int L = 2; L <= LA; ++L) dry_soil_cut(L, HP(L), p.delti);
  return changed;
}

// A changed wet/dry state sends the call back to the assembly, at most
// IALTPUV2 + 1 times.
void resolve_after_drying(Counts& k) {
  if (k.ncordry > IALTPUV2) {
    const std::string line = " " + std::string(kName) + ": WET/DRY RESOLVE PASSES EXCEED " +
                             std::to_string(IALTPUV2) + " AT N = " + std::to_string(N);
    report_line(line);
    stop_run(1, line);
  }
  k.ncordry = k.ncordry + 1;
  for (int L = 2; L <= LA; ++L)
    if (IDRY(L) > 0) QSUME(L) = std::max(QSUME(L), 0.0f);
  if (MDCHOPT == 2 || (MDCHOPT == 3 && k.ncordry == 1)) reset_link_flows();
  rebuild_right_side();
  k.pass = 0;
  k.mdchitr = 0;
}

// ---- After the loop ---------------------------------------------------------


// The crash path of a negative depth: the restart state to "CRASHST.OUT",
// the system of the last solve to fresh "EQCOEF.OUT" and "EQTERM.OUT".
[[noreturn]] void crash_stop(const Counts& k) {
  RSTWRITE(1);
  delete_file("EQCOEF.OUT");
  write_coef("EQCOEF.OUT", false, k.ncordry);
  delete_file("EQTERM.OUT");
  write_term(false, k.ncordry);
  io::flush_all();
  const std::string line = " " + std::string(kName) + ": NEGATIVE DEPTH, CRASH DUMP WRITTEN";
  report_line(line);
  stop_run(1, line);
}

void divergence_report_a4(const Pass& p, std::string_view efield) {
  const OldLevel o = old_level(p);
  ResidualExtremes x;
  for (int L = 2; L <= LA; ++L) {
    if (PBMASK(L) == 0.0f) continue;
    const float e = INFILQ.value_or(L, 0.0f) + EVAPQ.value_or(L, 0.0f);
    const float r = PBMASK(L) * (CELLAREA(L) * p.delti * (HP(L) - o.h(L)) - QSUME(L) + e +
                                 half_divergence(o, L));
    x.add(r, L);
  }
  x.lines(efield);
}

// What sets the members apart: CALPUVA5 cuts negative depths, blocks
// faces ahead of the solve instead of counting dry passes, forms its
// explicit transports always and without implicit friction, and has no
// negative-depth report; CALPUVA6 closes shallow faces outright, reopens a
// dry cell's faces staggered, levels every link to the common surface and
// reports negative depths only with INEGDCHK = 1, without a crash path;
// CALPUVA7 closes shallow faces outright too, takes no soil-water losses
// from the partners of V-side links, logs its link iterations only with
// ILOGSTEP > 0 and reports negative depths as CALPUVA6.
enum class NegativeDepths { ReportAndCrash, None, ReportOnly };
struct Rules {
  EarlierMember member;
  const char* name;
  bool blocking;
  const char* divex;
  bool fractional = true, staggered = false;
  LinkRules links;
  NegativeDepths negative = NegativeDepths::ReportAndCrash;
};

void wet_dry_pass_call(const Rules& m, int ISTL) {
  check_earlier_solver(m.member);
  if (LA < 2) return;
  kName = m.name;
  ensure_colour_fields();
  if (IEQDUMP == 1) {
    reset_dumps();
    if (N == 1) delete_file("EQCOEF1.OUT");
  }
  const Pass p = pass_constants(ISTL);
  const int la = LA;
  if (m.blocking) {
    ensure_blocking_fields();
    IDRY.fill(0);
    baroclinic_forcing_clamped();
    floored_old_level();
    explicit_transports_a4(p, P1FLOOR);
    friction_factors_a4(p, true);
    predictive_blocking(p);
  } else {
    baroclinic_forcing(true, false);
    // Face depths of the explicit surface gradient.
    const bool mean = IWETDRY >= 4 && !p.three;
    for (int L = 2; L <= la; ++L) {
      HUSOLV(L) = IWETDRY < 4 ? H1U(L) : mean ? 0.5f * (HU(L) + H1U(L)) : HU(L);
      HVSOLV(L) = IWETDRY < 4 ? H1V(L) : mean ? 0.5f * (HV(L) + H1V(L)) : HV(L);
    }
    if (IWETDRY >= 10) explicit_transports_a4(p, P1);
    friction_factors_a4(p, false);
    if (p.three) dry_cell_faces(m.staggered);
  }
  for (int L = 1; L <= LC; ++L) FP(L) = FPEXPL(L) = 0.0f;
  harmonic_phases(harmonic_time());
  boundary_rows_a4(p);
  if (!m.blocking && IWETDRY < 10) second_face_depths(p);
  withdrawal_limit(p.delt);
  old_level_continuity<kEarlierRounding>(p.delt, P1, UHDY1E, VHDX1E);
  if (p.three) level_shifts();
  if (MDCHOPT > 0 && NMDCH > 0) reset_link_flows();
  right_side_a4();
  link_terms();

  Counts k;
  const bool wetdry = IWETDRY != 99;
  for (;;) {
    assemble(p);
    if (IEQDUMP == 1) equation_dumps(k.ncordry);
    earlier_solve(m.member, ISTL);
    k.pass = k.pass + 1;
    if (IWETDRY < 2) {
      for (int L = 2; L <= la; ++L) {
        const int LS = LSCELL(L);
        HUSOLV(L) = 0.5f * ((GI * P(L) - BELV(L)) + (GI * P(L - 1) - BELV(L - 1)));
        HVSOLV(L) = 0.5f * ((GI * P(LS) - BELV(LS)) + (GI * P(L) - BELV(L)));
      }
      if (k.pass <= IALTPUV1) continue;
    }
    // New transports, then the depths by continuity (an open-boundary cell
    // takes the depth of the solved surface) and P.
    transports_and_continuity<kEarlierRounding>(p.delt, p.deltd2, HUSOLV, HVSOLV, old_level(p),
                                                GCONDU, GCONDV);
    if (wetdry && NMDCH > 0) {
      link_depth_exchange(p);
      for (int L = 2; L <= la; ++L) P(L) = G * (HP(L) + BELV(L));
    }
    if (IWETDRY < 2)
      for (int L = 2; L <= la; ++L) {
        HUSOLV(L) = 0.5f * (HP(L) + HP(L - 1));
        HVSOLV(L) = 0.5f * (HP(L) + HP(LSCELL(L)));
      }
    if (!wetdry) break;
    if (NMDCH > 0 && channel_iteration(p, k, m.links)) continue;
    if (!wet_dry_pass(p, m.fractional)) break;
    resolve_after_drying(k);
  }

  face_depths_and_reciprocals(m.blocking);
  if (IGWATER > 0) soil_water(p.delt, p.three ? AGWELV2 : AGWELV1);
  const bool report = m.negative == NegativeDepths::ReportAndCrash ? INEGDCHK > 0
                      : m.negative == NegativeDepths::ReportOnly   ? INEGDCHK == 1
                                                                   : false;
  if (report) {
    bool found = false;
    for (int L = 2; L <= la; ++L)
      if (HP(L) < 0.0f) {
        depth_block(L);
        found = true;
      }
    if (found && INEGDCHK == 2 && m.negative == NegativeDepths::ReportAndCrash) crash_stop(k);
  }
  if (IDIVEX == 1) divergence_report_a4(p, m.divex);
  if (IWETDRY > 0 && p.three) source_volume();
}

}  // namespace

void CALPUVA4(int ISTL) {
  wet_dry_pass_call({EarlierMember::CALPUVA4, "CALPUVA4", false, "E13.5"}, ISTL);
}

void CALPUVA5(int ISTL) {
  wet_dry_pass_call(
      {EarlierMember::CALPUVA5, "CALPUVA5", true, "E12.4", true, false, {}, NegativeDepths::None},
      ISTL);
}

void CALPUVA6(int ISTL) {
  wet_dry_pass_call({EarlierMember::CALPUVA6,
                     "CALPUVA6",
                     false,
                     "E13.5",
                     false,
                     true,
                     {true, true, true, "E13.5"},
                     NegativeDepths::ReportOnly},
                    ISTL);
}

void CALPUVA7(int ISTL) {
  wet_dry_pass_call({EarlierMember::CALPUVA7,
                     "CALPUVA7",
                     false,
                     "E12.4",
                     false,
                     false,
                     {false, false, false, "E12.4"},
                     NegativeDepths::ReportOnly},
                    ISTL);
}

}  // namespace tamo

// The free-surface pass of the three-time-level drivers with wetting and
// drying and sub-grid channel links: CALPUVDRY on sigma layers,
// CALPUVGVCDRY on generalized vertical layers.
//
// The pass is CALPUV (CALPUVGVC on generalized layers; calpuv.cpp, through
// the same stages) with three additions:
//
// - drying passes: after each solve every water cell whose new depth is at
//   or below the drying depth HDRYTH is marked dry (IDRY = 1) and its four
//   faces are closed; when a cell dried that was wet in this call, the
//   system is assembled again from its stored explicit part on the closed
//   faces and solved from the potential of the pass just made, the older
//   level's outflow of each dry cell through its closed faces limited to
//   the water of its older level (limit_old_outflows). IDRY only
//   grows within a call, so a call makes at most LA passes; nothing reopens
//   a face until the next call restores the switches. On sigma layers every
//   IWETDRY > 0 dries; on generalized layers IWETDRY 1..98 dries, 99 dries
//   and reopens the faces a rising dry cell takes water through (the
//   repeats capped at min(LA - 1, 100), then " UNSTABLE, NCORDRY =" and
//   the last solve stands), other values above 98 check nothing;
// - sub-grid channel links (NMDCH > 0): each link adds its implicit
//   coupling to the surface equation, solved by the channel solver
//   CONGRADCH, and moves its flow between host and channel cell;
// - the dry flags in the negative-depth report, and the link table on its
//   fatal path.
//
// On generalized layers the count of repeated solves, " NCORDRY =" (I5),
// goes twice to "TAMOLOG.OUT" after every call.
//
// The solver copy is the system divided by its smallest diagonal (ISOLVER
// 9, the one option the reader lets through for this pass).
//
// Reads what CALPUV (CALPUVGVC) reads, and IWETDRY, HDRYTH, HWETTH,
// INEGDCHK, NDM, NTHRQ and the link table (NMDCH, ICHNTYP, LCHNH, LCHNU,
// LCHNV, CHNLEN, CHFRIC); with IWETDRY 99 the set-up switches SUBINI,
// SVBINI and half widths HWFACU, HWFACV. Writes what CALPUV writes, and
// IDRY, the switches SUB, SVB, HWFACU1, HWFACV1 of the dry (and rewetted)
// cells, the older level's face flows out of dry cells (UHDY2E, VHDX2E or
// UHDY1E, VHDX1E, and UHDY1, VHDX1) and FPEXPL, the link flows QCHNU,
// QCHNV, QCHNU1, QCHNV1 and the link factors CCCCHU, CCCCHV, CCCCHUV.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "external/eqdump.hpp"
#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "platform/fformat.hpp"
#include "platform/console.hpp"
#include "platform/units.hpp"
#include "solvers/solvers.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace external_detail {

namespace {

// The old link flows QT of a call (m3/s), per link; sized once.
struct LinkWork {
  RArr1 qut, qvt;
};

LinkWork& link_work() {
  static LinkWork w;
  const int nl = std::max(NMDCH, 1);
  w.qut.ensure(nl);
  w.qvt.ensure(nl);
  return w;
}

// The channel cell of link j, its side length along the link (m) and the
// link width (m).
struct LinkEnds {
  int lh, lch;
  float half, wid;
};

LinkEnds link_ends(int j) {
  const bool u = ICHNTYP(j) == 1;
  const int lch = u ? LCHNU(j) : LCHNV(j);
  return {LCHNH(j), lch, u ? 0.5f * DYCELL(lch) : 0.5f * DXCELL(lch), u ? DXCELL(lch) : DYCELL(lch)};
}

bool active_type(int j) { return ICHNTYP(j) == 1 || ICHNTYP(j) == 2; }

int passes_of_last_call = 0;

}  // namespace

void link_entry(int istl) {
  LinkWork& w = link_work();
  for (int j = 1; j <= NMDCH; ++j) {
    w.qut(j) = QCHNU1(j);
    w.qvt(j) = QCHNV1(j);
  }
  if (istl == 3)
    for (int j = 1; j <= NMDCH; ++j) {
      QCHNU1(j) = QCHNU(j);
      QCHNV1(j) = QCHNV(j);
    }
}

void link_terms(float delt, const RArr1& hold) {
  const LinkWork& w = link_work();
  for (int j = 1; j <= NMDCH; ++j) {
    CCCCHU(j) = CCCCHV(j) = 0.0f;
    if (!active_type(j)) continue;
    const LinkEnds e = link_ends(j);
    const float qt = ICHNTYP(j) == 1 ? w.qut(j) : w.qvt(j);
    // Open when the upstream cell is wet and deeper than its threshold: the
    // wetting depth for water leaving the channel cell, the drying depth
    // for water leaving the host; equal potentials carry nothing.
    bool open = false;
    float hmin = 0.0f;
    if (P(e.lch) > P(e.lh)) {
      open = hold(e.lch) > HWETTH && IDRY(e.lch) == 0;
      hmin = HWETTH;
    } else if (P(e.lh) > P(e.lch)) {
      open = hold(e.lh) > HDRYTH && IDRY(e.lh) == 0;
      hmin = HDRYTH;
    }
    if (open) {
      const float len = CHNLEN(j) + e.half;
      const float hm = (CHNLEN(j) * hold(e.lh) + e.half * hold(e.lch)) / len;
      if (hm > 0.0f) {
        CCCCHU(j) = 1.0f / (1.0f + CHFRIC(j) * delt * std::fabs(qt) / (hm * hm * e.wid));
        CCCCHV(j) = e.wid * std::max(hm - hmin, 0.0f) * delt / len;
      }
    }
    const float c = G * CCCCHU(j) * CCCCHV(j);
    CC(e.lh) += c;
    CC(e.lch) += c;
    FP(e.lh) += G * CCCCHU(j) * qt;
    FP(e.lch) -= G * CCCCHU(j) * qt;
  }
  for (int j = 1; j <= NMDCH; ++j) CCCCHUV(j) = G * CCCCHU(j) * CCCCHV(j);
}

void scale_link_couplings(float ccmin) {
  for (int j = 1; j <= NMDCH; ++j) CCCCHUV(j) /= ccmin;
}

void link_flows_from_solve() {
  const LinkWork& w = link_work();
  for (int j = 1; j <= NMDCH; ++j) {
    if (!active_type(j)) continue;
    const LinkEnds e = link_ends(j);
    const bool u = ICHNTYP(j) == 1;
    const float q = CCCCHU(j) * ((u ? w.qut(j) : w.qvt(j)) - CCCCHV(j) * (P(e.lh) - P(e.lch)));
    QCHNU(j) = u ? q : 0.0f;
    QCHNV(j) = u ? 0.0f : q;
  }
}

void link_exchange(float delt) {
  for (int j = 1; j <= NMDCH; ++j) {
    if (!active_type(j)) continue;
    const LinkEnds e = link_ends(j);
    const float q = ICHNTYP(j) == 1 ? QCHNU(j) : QCHNV(j);
    HP(e.lh) += delt * RCELLAREA(e.lh) * q;
    HP(e.lch) -= delt * RCELLAREA(e.lch) * q;
  }
  for (int j = 1; j <= NMDCH; ++j) {
    if (!active_type(j)) continue;
    const LinkEnds e = link_ends(j);
    for (int l : {e.lh, e.lch}) P(l) = G * (HP(l) + BELV(l));
  }
}

DumpTail link_eqcoef_rows() {
  if (NMDCH <= 0) return {};
  return [](io::Unit& u) {
    const io::FFormat& f = io::cached_format(kDumpFormat);
    for (int j = 1; j <= NMDCH; ++j) f.write(u, {j, ICHNTYP(j), CCCCHUV(j), CCCCHU(j), CCCCHV(j)});
  };
}

void link_fatal_table() {
  io::Unit* log = run_log();
  if (!log) return;
  for (int j = 1; j <= NMDCH; ++j) {
    log->write_line(" NMD MTYP   I    J   IDRY      P         H            Q");
    if (!active_type(j)) continue;
    const LinkEnds e = link_ends(j);
    const bool u = ICHNTYP(j) == 1;
    io::fwrite(*log, "(5I5,3E13.4)",
               {j, ICHNTYP(j), IL(e.lch), JL(e.lch), IDRY(e.lch), P(e.lch), HP(e.lch), u ? QCHNU(j) : QCHNV(j)});
    io::fwrite(*log, "(10X,3I5,3E13.4)",
               {IL(e.lh), JL(e.lh), IDRY(e.lh), P(e.lh), HP(e.lh), u ? QCHNU1(j) : QCHNV1(j)});
  }
}

int last_call_passes() { return passes_of_last_call; }

}  // namespace external_detail

using namespace external_detail;

namespace {

// The solve of one pass: the system divided by its smallest diagonal, the
// link couplings alike; the channel solver when there are links, else the
// conjugate gradient by thread count.
void solve_pass(int istl, float ccmin) {
  solver_copies(ccmin);
  scale_link_couplings(ccmin);
  if (NMDCH > 0)
    CONGRADCH(istl);
  else
    threaded_solve(istl);
}

// Face depths of the pass and their reciprocals (with gvc those of the
// stretched columns): a depth of exactly 0 (a dry cell) gets reciprocal 0,
// a non-finite one ends the run.
void pass_face_depths(int istl, bool gvc) {
  finite_face_depths(istl, HUSOLV, HVSOLV, gvc);
}

// The five lines of a cell with a negative depth: its column, row and dry
// flag with its depths at three levels, then the column and row with the
// dry flag of the neighbour across each face and the face depths at two.
std::array<std::string, 5> dry_depth_lines(int L) {
  const int LN = LNCELL(L), LS = LSCELL(L);
  const std::string_view at = "  NEG DEPTH AT I,J =";
  auto face = [&](int nb, std::string_view text, int lf, const RArr1& h, const RArr1& h1) {
    return io::fstring("(A,3I4,A,2(2X,E12.4))", {at, IL(L), JL(L), IDRY(nb), text, h(lf), h1(lf)});
  };
  return {io::fstring("(A,3I4,A,3(2X,E12.4))", {at, IL(L), JL(L), IDRY(L), "  HP,H1P,H2P =", HP(L), H1P(L), H2P(L)}),
          face(L - 1, "  HUW,H1UW =", L, HU, H1U), face(L + 1, "  HUE,H1UE =", L + 1, HU, H1U),
          face(LS, "  HVS,H1VS =", L, HV, H1V), face(LN, "  HVN,H1VN =", LN, HV, H1V)};
}

// Cells with a negative depth, each reported to the console and then the
// run log; with INEGDCHK = 2 one found ends the run after the link table.
void negative_depths(int istl) {
  bool found = false;
  for (int L = 2; L <= LA; ++L) {
    if (HP(L) >= 0.0f) continue;
    const std::array<std::string, 5> lines = dry_depth_lines(L);
    for (const std::string& s : lines) console_line(s);
    if (io::Unit* log = run_log())
      for (const std::string& s : lines) log->write_line(s);
    found = true;
  }
  if (INEGDCHK != 2 || !found) return;
  if (NMDCH > 0) link_fatal_table();
  three_level_depth_stop(istl, true);
}

// The wet/dry check after a solve, and the log the check keeps open while
// it runs (it writes nothing there). On sigma layers every IWETDRY > 0
// dries; on generalized vertical layers 1..98 dry, 99 dries and rewets by
// the flow direction, other values above 98 check nothing and 999 only
// creates the log.
struct WetDryCheck {
  bool drying, rewetting, log;
};

WetDryCheck wet_dry_check(bool gvc) {
  if (!gvc) return {IWETDRY > 0, false, IWETDRY > 0};
  const bool drying = IWETDRY >= 1 && IWETDRY <= 98;
  return {drying, IWETDRY == 99, drying || IWETDRY == 99 || IWETDRY == 999};
}

// The pass of CALPUVDRY and, with gvc, of CALPUVGVCDRY: on generalized
// vertical layers the stretched buoyancy bracket, friction on each face's
// bottom active layer, the sink limit over the stretched active layers and
// infiltration from the bottom active layer (three_level_fixed_terms,
// soil_water), the face depths of the stretched columns, the check by
// IWETDRY and the count of repeated solves NCORDRY to the run log.
void wet_dry_pass(int ISTL, bool gvc) {
  if (LA < 2) return;
  if (IEQDUMP == 1) delete_dumps();
  for (int L = 1; L <= LC; ++L) IDRY(L) = 0;
  if (NMDCH > 0) link_entry(ISTL);
  const ThreeLevelTimes t = three_level_fixed_terms(ISTL, gvc);
  const OldLevel old = t.old_level();
  const RArr1& hold = old.h;
  const WetDryCheck check = wet_dry_check(gvc);

  // The drying log exists after every call that tests for drying; nothing
  // is written to it.
  if (check.log) {
    open_dump("DRYWET.LOG", false);
    io::close(kDumpUnit);
  }
  // Faces that open and close on alternate rewetting passes would repeat
  // the solve without end: after this many repeats the last solve stands.
  const int cap = std::min(LA - 1, 100);
  int ncordry = 0;
  for (;;) {
    right_side();
    if (IEQDUMP > 0) dump_fp(ISTL);
    coefficients(t.delt, HUSOLV, HVSOLV);
    if (NMDCH > 0) link_terms(t.delt, hold);
    const float ccmin = finish_system(ISTL, HUSOLV, HVSOLV, true);
    solve_pass(ISTL, ccmin);
    if (IEQDUMP > 0) dump_equation(ISTL, HUSOLV, HVSOLV, link_eqcoef_rows());
    // The link flows from the solved potential, before continuity replaces
    // it by the potential of the new depths.
    if (NMDCH > 0) link_flows_from_solve();
    transports_and_continuity(t.delt, t.deltd2, HUSOLV, HVSOLV, old);
    if (NMDCH > 0) link_exchange(t.delt);
    pass_face_depths(ISTL, gvc);
    bool changed = false;
    if (check.drying) changed = drying_sweep();
    if (check.rewetting) changed = rewetting_sweep(t.delt);
    if (!changed) break;
    if (check.drying)
      limit_old_outflows(t.three ? OldOutflows{UHDY2E, VHDX2E, UHDY1, VHDX1}
                                 : OldOutflows{UHDY1E, VHDX1E, UHDY1, VHDX1},
                         t.delt, hold);
    if (check.rewetting && ncordry >= cap) {
      report_line(io::fstring("(A,I5)", {" UNSTABLE, NCORDRY =", ncordry}));
      break;
    }
    ++ncordry;
  }
  passes_of_last_call = ncordry + 1;
  if (gvc)
    if (io::Unit* log = run_log())
      for (int k = 0; k < 2; ++k) io::fwrite(*log, "(A,I5)", {" NCORDRY =", ncordry});

  if (IGWATER > 0) soil_water(t.delt, t.three ? AGWELV2 : AGWELV1, gvc);
  if (INEGDCHK > 0) negative_depths(ISTL);
  if (IDIVEX == 1) divergence_report(t.delt, old);
}

}  // namespace

void CALPUVDRY(int ISTL) { wet_dry_pass(ISTL, false); }

// On generalized vertical layers (HDMTGVC); also reads KGVCP, KGVCU, KGVCV,
// GVCSCL, GVCSCU, GVCSCV and the integrals BINTGVC, BMOMGVC, BDEPGVC.
void CALPUVGVCDRY(int ISTL) { wet_dry_pass(ISTL, true); }

}  // namespace tamo

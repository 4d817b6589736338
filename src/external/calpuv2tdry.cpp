// The free-surface step of the two-time-level sigma driver with wetting and
// drying and sub-grid channel links.
//
// The step is the plain two-level step (calpuv2t.cpp, through the same
// stages) with three additions:
//
// - channel links (CAL2GRIDQ): each active link adds its implicit coupling
//   to the surface equation, solved by the channel solver, and moves the
//   volume (W Q + W1 Q0) DT from its partner into its host;
// - drying passes: after each solve every cell at or below the drying depth
//   HDRYTH has its four faces closed and the system is assembled and solved
//   again, until a pass closes nothing new (IWETDRY 1..97); with IWETDRY 99
//   a rising dry cell reopens each face through which water flows in from
//   a neighbour deeper than 2 HDRYTH;
// - an isolated wet cell whose faces have stayed closed for more than
//   -IDRYOPT steps and whose bed stands above its dry neighbours is drained
//   to 0.9 HDRYTH (IDRYOPT < 0), its volume booked in DRYLOSSV and QDRYLOSS,
//   its constituents concentrated so that their mass stays in the cell.
//
// After the passes the wet mask WETMASK, IDRYST and the wet-cell count
// LWETCNT are set for the layer step and the transport, with the count's
// changes in "WETDRYCHG.OUT"; the link table goes to "MODCHAN.OUT".
//
// Reads what the plain step reads, and IWETDRY, HDRYTH, HWETTH, IDRYOPT,
// IDTDHDT, IMODEV2, INEGDCHK, NDM, NTHRQ, the link table (NMDCH, ICHNTYP,
// LCHNH, LCHNU, LCHNV, CHNLEN, CHFRIC, MDCHWT, IMDCHOUT, NMDCHOUT) and the
// constituents. Writes the new state as the plain step does, and IDRY,
// IDRYST, WETMASK, IWETMASK, NFCLOSED, DRYLOSSV, QDRYLOSS, LWETCNT,
// LWETCNT1, SUBWD, SVBWD, the link flows QCHNU, QCHNV, QCHNU1, QCHNV1 and
// the link factors CCCCHU, CCCCHV, CCCCHUV.
#include <algorithm>
#include <cmath>
#include <string>

#include "external/eqdump.hpp"
#include "external/external.hpp"
#include "external/step_stages.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/units.hpp"
#include "solvers/solvers.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

using namespace external_detail;

namespace {

// Work arrays of the call: the step-start link flows, the active links and
// the cells the drain acted on. Sized once for the grid.
struct DryWork {
  RArr1 qu0, qv0;
  IArr1 lnkact;
  IArr1 drained;
};

DryWork& work() {
  static DryWork w;
  const int nl = std::max(NMDCH, 1);
  w.qu0.ensure(nl);
  w.qv0.ensure(nl);
  w.lnkact.ensure(nl);
  w.drained.ensure(std::max(LC, 2));
  for (RArr1* a : {&QDRYLOSS, &DRYLOSSV})
    if (a->size() < static_cast<std::size_t>(LC)) a->allocate(LC);
  for (IArr1* a : {&NFCLOSED, &IWETMASK})
    if (a->size() < static_cast<std::size_t>(LC)) a->allocate(LC);
  return w;
}

// Step-start state: no cell dry yet, the switches the previous call left
// kept, the link flows of the step start kept.
void reset_call_state(DryWork& w) {
  const int lc = LC;
  for (int L = 1; L <= lc; ++L) {
    IDRY(L) = 0;
    w.drained(L) = 0;
    SUBWD(L) = SUB(L);
    SVBWD(L) = SVB(L);
  }
  for (int j = 1; j <= NMDCH; ++j) {
    w.qu0(j) = QCHNU(j);
    w.qv0(j) = QCHNV(j);
  }
}

// A face of a cell that closed with all faces at the step start and again
// takes the surface gradient on no more than the depth of its cells.
void limit_closed_face_depths() {
  for (int L = 2; L <= LA; ++L) {
    const int LS = LSCELL(L);
    if (IDRYST(L) == 1 || IDRYST(L - 1) == 1)
      HUOLD(L) = std::min({HUOLD(L), HP(L), HP(L - 1)});
    if (IDRYST(L) == 1 || IDRYST(LS) == 1) HVOLD(L) = std::min({HVOLD(L), HP(L), HP(LS)});
  }
}

// The solve of one pass: the system divided by its smallest diagonal, the
// link couplings alike; the channel solver when there are links, else the
// conjugate gradient on one or several threads.
void solve_pass() {
  int lmin = 2;
  const float ccmin = smallest_diagonal(lmin);
  if (!(ccmin > 0.0f)) non_positive_diagonal(lmin, kLevel, HUOLD, HVOLD);
  solver_copies(ccmin);
  for (int j = 1; j <= NMDCH; ++j) CCCCHUV(j) /= ccmin;
  if (NMDCH > 0)
    CONGRADCH(kLevel);
  else
    congrad_on_run_threads(kLevel);
}

void dump_pass(const DryWork& w) {
  DumpTail links;
  if (NMDCH > 0)
    links = [&w](io::Unit& u) {
      const io::FFormat& f = io::cached_format(kDumpFormat);
      for (int j = 1; j <= NMDCH; ++j)
        f.write(u, {j, ICHNTYP(j), CCCCHUV(j), CCCCHU(j), CCCCHV(j), w.qu0(j), w.qv0(j)});
    };
  dump_equation(kLevel, HUOLD, HVOLD, links);
}

// New link flows from the solved potential; an inactive link carries none.
void link_flows(const DryWork& w, float wt, float wt1) {
  for (int j = 1; j <= NMDCH; ++j) {
    if (w.lnkact(j) == 0) {
      QCHNU(j) = QCHNV(j) = QCHNU1(j) = QCHNV1(j) = 0.0f;
      continue;
    }
    const int type = ICHNTYP(j);
    const int lh = LCHNH(j);
    const int lp = type == 1 ? LCHNU(j) : LCHNV(j);
    QCHNU1(j) = w.qu0(j);
    QCHNV1(j) = w.qv0(j);
    const float q0 = type == 1 ? w.qu0(j) : w.qv0(j);
    const float q = CCCCHU(j) * (q0 - CCCCHV(j) * (wt * (P(lh) - P(lp)) + wt1 * (P1(lh) - P1(lp))));
    QCHNU(j) = type == 1 ? q : 0.0f;
    QCHNV(j) = type == 2 ? q : 0.0f;
  }
}

// The volume each active link moves over the step, from partner to host.
void link_volumes(const DryWork& w, float wt, float wt1, float dt) {
  for (int j = 1; j <= NMDCH; ++j) {
    if (w.lnkact(j) == 0) continue;
    const int type = ICHNTYP(j);
    const int lh = LCHNH(j);
    const int lp = type == 1 ? LCHNU(j) : LCHNV(j);
    const float q = type == 1 ? QCHNU(j) : QCHNV(j);
    const float q0 = type == 1 ? w.qu0(j) : w.qv0(j);
    const float v = (wt * q + wt1 * q0) * dt;
    HP(lh) += RCELLAREA(lh) * v;
    HP(lp) -= RCELLAREA(lp) * v;
    for (int l : {lh, lp}) P(l) = G * (HP(l) + BELV(l));
  }
}

// Face depths of the pass: with IMODEV2 = 1 the cell and face depths are
// kept at least HDRYTH/1000 in size (not on generalized vertical layers,
// gvc, whose face depths are the stretched means); a non-finite depth stops
// the run, a zero one gets reciprocal 0.
void pass_face_depths(bool gvc) {
  const bool floor = IMODEV2 == 1 && !gvc;
  const float d = HDRYTH / 1000.0f;
  const int la = LA;
  if (floor) {
#pragma omp parallel for schedule(static) if (surface_team(la))
    for (int L = 2; L <= la; ++L)
      if (std::fabs(HP(L)) < d) HP(L) = d;
  }
  face_depth_means(gvc);
  if (floor) {
#pragma omp parallel for schedule(static) if (surface_team(la))
    for (int L = 2; L <= la; ++L) {
      if (std::fabs(HU(L)) < d) HU(L) = d;
      if (std::fabs(HV(L)) < d) HV(L) = d;
    }
  }
  non_finite_depth_stop(kLevel);
  depth_reciprocals();
}

// Drain of isolated wet cells (IDRYOPT < 0): a cell closed on all faces for
// more than -IDRYOPT steps, at least HDRYTH deep, whose bed stands above
// the summed beds of its dry neighbours across faces open at set-up, is
// lowered to 0.9 HDRYTH; the lost volume is booked and the constituents
// concentrated by the depth ratio.
void drain_isolated_cells(DryWork& w, float dt) {
  const int m = -IDRYOPT;
  const float hd = HDRYTH;
  for (int L = 2; L <= LA; ++L) {
    const int LN = LNCELL(L);
    const int LS = LSCELL(L);
    const float s = SVB(LN) + SUB(L) + SUB(L + 1) + SVB(L);
    if (s > 0.5f) NFCLOSED(L) = 0;
    if (s < 0.5f) NFCLOSED(L) += 1;
    float e = 0.0f;
    if (SUBINI(L + 1) > 0.5f && HP(L + 1) < hd) e += BELV(L + 1);
    if (SUBINI(L) > 0.5f && HP(L - 1) < hd) e += BELV(L - 1);
    if (SVBINI(LN) > 0.5f && HP(LN) < hd) e += BELV(LN);
    if (SVBINI(L) > 0.5f && HP(LS) < hd) e += BELV(LS);
    if (!(NFCLOSED(L) > m && HP(L) >= hd && BELV(L) > e)) {
      w.drained(L) = 0;
      QDRYLOSS(L) = 0.0f;
      continue;
    }
    const float h0 = HP(L);
    HP(L) = 0.9f * hd;
    const float r = h0 / HP(L);
    DRYLOSSV(L) += CELLAREA(L) * (h0 - HP(L));
    QDRYLOSS(L) = CELLAREA(L) * (h0 - HP(L)) / dt;
    w.drained(L) = 1;
    NFCLOSED(L) = 0;
    for (int K = 1; K <= KC; ++K) {
      SAL(L, K) *= r;
      TEM(L, K) *= r;
      DYE(L, K) *= r;
      for (int n = 1; n <= NTOX; ++n) TOX(L, K, n) *= r;
      for (int n = 1; n <= NSED; ++n) SED(L, K, n) *= r;
      for (int n = 1; n <= NSND; ++n) SND(L, K, n) *= r;
    }
    const std::string line = io::fstring(
        "(A,2I6,6E14.6)", {" QDW ", IL(L), JL(L), h0, BELV(L), e, HP(L), QDRYLOSS(L), DRYLOSSV(L)});
    report_line(line);
  }
}

// Wet mask and dry state for the layer step and the transport: with
// IDTDHDT = 1 a cell closed on all four faces at the start and the end of
// the step is inactive (IDRYST 2 when its depth did not change, else 1); a
// drained cell stays active. The wet-cell count and its changes.
void wet_cell_bookkeeping(const DryWork& w) {
  const int la = LA;
  const bool classify = IDTDHDT == 1;
#pragma omp parallel for schedule(static) if (surface_team(la))
  for (int L = 2; L <= la; ++L) {
    IDRYST(L) = 0;
    WETMASK(L) = true;
    if (classify) {
      const int LN = LNCELL(L);
      const bool closed = SUBWD(L) < 0.5f && SUB(L) < 0.5f && SUBWD(L + 1) < 0.5f &&
                          SUB(L + 1) < 0.5f && SVBWD(L) < 0.5f && SVB(L) < 0.5f &&
                          SVBWD(LN) < 0.5f && SVB(LN) < 0.5f;
      if (closed) {
        WETMASK(L) = false;
        IDRYST(L) = H1P(L) == HP(L) ? 2 : 1;
      }
      if (w.drained(L) == 1) {
        IDRYST(L) = 0;
        WETMASK(L) = true;
      }
    }
  }
  int count = 0;
  for (int L = 2; L <= la; ++L) count += WETMASK(L) ? 1 : 0;
  LWETCNT = count;
  if (LWETCNT != LWETCNT1) {
    const float days = IDTDYN != 0 ? static_cast<float>(TIMESEC / 86400.0)
                                   : (DT * static_cast<float>(N) + TUNIT * TSTART) / 86400.0f;
    io::OpenOptions append;
    append.position = io::FilePosition::Append;
    if (io::open(kDumpUnit, "WETDRYCHG.OUT", append) == io::IoStatus::Ok) {
      io::fwrite(kDumpUnit, "(F12.4,2I8)", {days, LWETCNT, LWETCNT1});
      io::close(kDumpUnit);
    }
  }
  LWETCNT1 = LWETCNT;
}

// The eight switches of cell L closed: the external face switches and the
// baroclinic factors of its four faces.
inline void close_cell_faces(int L) {
  const int LN = LNCELL(L);
  SUB(L) = SUB(L + 1) = SVB(L) = SVB(LN) = 0.0f;
  HWFACU1(L) = HWFACU1(L + 1) = HWFACV1(L) = HWFACV1(LN) = 0.0f;
}

}  // namespace

// Drying and rewetting sweep (IWETDRY 99), in cell order: a dry cell that
// is not rising stays closed; a rising one reopens each face that is open
// at set-up, through which water flows in, from a neighbour deeper than
// 2 HDRYTH, with its stored baroclinic factor.
bool external_detail::rewetting_sweep(float dt) {
  const float hd = HDRYTH;
  const float hw = 2.0f * HDRYTH;
  bool changed = false;
  for (int L = 2; L <= LA; ++L) {
    if (HP(L) > hd) continue;
    const int LN = LNCELL(L);
    const int LS = LSCELL(L);
    const float before[4] = {SUB(L), SUB(L + 1), SVB(L), SVB(LN)};
    close_cell_faces(L);
    if ((HP(L) - H1P(L)) / dt <= 0.0f) {
      if (IDRY(L) == 0) {
        IDRY(L) = 1;
        changed = true;
      }
      continue;
    }
    if (SUBINI(L) > 0.5f && UHDYE(L) > 0.0f && HP(L - 1) > hw) {
      SUB(L) = 1.0f;
      HWFACU1(L) = HWFACU(L);
    }
    if (SUBINI(L + 1) > 0.5f && UHDYE(L + 1) < 0.0f && HP(L + 1) > hw) {
      SUB(L + 1) = 1.0f;
      HWFACU1(L + 1) = HWFACU(L + 1);
    }
    if (SVBINI(L) > 0.5f && VHDXE(L) > 0.0f && HP(LS) > hw) {
      SVB(L) = 1.0f;
      HWFACV1(L) = HWFACV(L);
    }
    if (SVBINI(LN) > 0.5f && VHDXE(LN) < 0.0f && HP(LN) > hw) {
      SVB(LN) = 1.0f;
      HWFACV1(LN) = HWFACV(LN);
    }
    const float after[4] = {SUB(L), SUB(L + 1), SVB(L), SVB(LN)};
    IDRY(L) = after[0] + after[1] + after[2] + after[3] < 0.5f ? 1 : 0;
    for (int f = 0; f < 4; ++f)
      if (std::fabs(after[f] - before[f]) > 0.5f) changed = true;
  }
  return changed;
}

// A face is closed when either of its cells is dry, so the threaded sweep
// writes each switch from one thread only.
bool external_detail::drying_sweep() {
  const float hd = HDRYTH;
  const int la = LA;
  const int lc = LC;
  bool changed = false;
  bool lc_north = false;
#pragma omp parallel for schedule(static) reduction(|| : changed, lc_north) if (surface_team(la))
  for (int L = 2; L <= la; ++L) {
    if (HP(L) > hd) continue;
    if (IDRY(L) == 0) {
      IDRY(L) = 1;
      changed = true;
    }
    if (LNCELL(L) == lc) lc_north = true;
  }
  if (!changed) return false;
  auto dry = [hd, la](int l) { return l >= 2 && l <= la && HP(l) <= hd; };
#pragma omp parallel for schedule(static) if (surface_team(la))
  for (int L = 2; L <= la; ++L) {
    if (dry(L) || dry(L - 1)) SUB(L) = HWFACU1(L) = 0.0f;
    if (dry(L) || dry(LSCELL(L))) SVB(L) = HWFACV1(L) = 0.0f;
  }
  if (dry(la)) SUB(lc) = HWFACU1(lc) = 0.0f;
  if (lc_north) SVB(lc) = HWFACV1(lc) = 0.0f;
  return true;
}

// The older outflow of the dry cells through the faces the drying closed,
// limited to the water each held at the older level (see step_stages.hpp).
void external_detail::limit_old_outflows(const OldOutflows& o, float delt, const RArr1& hold) {
  RArr1& qu = o.qu;
  RArr1& qv = o.qv;
  RArr2& lu = o.lu;
  RArr2& lv = o.lv;
  const float hg = 0.5f * G;
  const int la = LA, kc = KC;
  // Scales the flow of face f of direction u (q from cell "from" to cell
  // "to", positive towards the east and the north) by s.
  auto scale = [&](RArr1& q, RArr2& layers, int f, int from, int to, float s) {
    const float cut = (1.0f - s) * q(f);
    if (from >= 2 && from <= la) FPEXPL(from) += PBMASK(from) * hg * cut;
    if (to >= 2 && to <= la) FPEXPL(to) -= PBMASK(to) * hg * cut;
    q(f) *= s;
    for (int K = 1; K <= kc; ++K) layers(f, K) *= s;
  };
  for (int L = 2; L <= la; ++L) {
    if (IDRY(L) != 1) continue;
    const int LN = LNCELL(L), LS = LSCELL(L);
    // The older outflow through each closed face (m3/s).
    const float w = SUB(L) == 0.0f ? std::max(-qu(L), 0.0f) : 0.0f;
    const float e = SUB(L + 1) == 0.0f ? std::max(qu(L + 1), 0.0f) : 0.0f;
    const float so = SVB(L) == 0.0f ? std::max(-qv(L), 0.0f) : 0.0f;
    const float no = LN <= la && SVB(LN) == 0.0f ? std::max(qv(LN), 0.0f) : 0.0f;
    const float out = w + e + so + no;
    if (!(out > 0.0f)) continue;
    const float film = 0.01f * std::min(hold(L), HDRYTH);
    const float room = 2.0f * CELLAREA(L) * std::max(hold(L) - film, 0.0f) / delt;
    if (out <= room) continue;
    const float s = room / out;
    if (w > 0.0f) scale(qu, lu, L, L - 1, L, s);
    if (e > 0.0f) scale(qu, lu, L + 1, L, L + 1, s);
    if (so > 0.0f) scale(qv, lv, L, LS, L, s);
    if (no > 0.0f) scale(qv, lv, LN, L, LN, s);
  }
}


namespace {

// One step on sigma layers, or with gvc on generalized vertical layers: the
// stretched baroclinic bracket, friction and withdrawal on the active
// layers, stretched face depths without the version-2 floor, and drying
// passes for IWETDRY 1..98 (1..97 on sigma layers).
void dry_step(bool gvc) {
  if (LA < 2) return;
  if (N == 1) delete_file("MODCHAN.OUT");
  if (IEQDUMP == 1) delete_dumps();
  const float dt = IDTDYN != 0 ? DTDYN : DT;
  const float hdt = 0.5f * dt;
  const float wt = MDCHWT;
  const float wt1 = 1.0f - MDCHWT;
  const OldLevel old{H1P, UHDY1E, VHDX1E};
  DryWork& w = work();
  reset_call_state(w);

  if (gvc) {
    if (BSC > 1.0e-6f) two_level_buoyancy_forcing_gvc();
  } else if (BSC > 1.0e-6f && I2TLMODE != 2) {
    two_level_buoyancy_forcing();
  }
  save_face_depths();
  if (IMODEV2 == 1 && HWETTH == HDRYTH) limit_closed_face_depths();
  // Explicit transports with the switches the previous call left; then the
  // switches restored for this step's passes.
  fixed_terms(dt, gvc);

  if (IWETDRY > 0) open_dump("DRYWET.LOG", false);
  const bool drying = IWETDRY >= 1 && IWETDRY <= (gvc ? 98 : 97);
  const bool rewetting = IWETDRY == 99;
  const int cap = std::min(LA - 1, 100);
  int ncordry = 0;
  int nlnkact = 0;
  for (;;) {
    right_side();
    if (IEQDUMP > 0) dump_fp(kLevel);
    coefficients(dt, HUOLD, HVOLD);
    if (NMDCH > 0) CAL2GRIDQ(w.qu0, w.qv0, w.lnkact, wt, wt1, dt, nlnkact);
    remove_prescribed_couplings(false);
    CC(1) = CC(LC) = 1.0f;
    solve_pass();
    if (IEQDUMP > 0) dump_pass(w);
    // The link flows from the solved potential, before continuity replaces
    // it by the potential of the new depths.
    link_flows(w, wt, wt1);
    transports_and_continuity(dt, hdt, HUOLD, HVOLD, old);
    link_volumes(w, wt, wt1, dt);
    pass_face_depths(gvc);

    bool changed = false;
    if (drying) changed = drying_sweep();
    if (rewetting) changed = rewetting_sweep(dt);
    if (!changed) break;
    // The layer flows of the step's start are still in UHDY, VHDX: the
    // layers move back a level only after the surface step.
    if (drying) limit_old_outflows(OldOutflows{UHDY1E, VHDX1E, UHDY, VHDX}, dt, H1P);
    if (rewetting && ncordry >= cap) {
      // A face that opens and closes on alternate passes: keep the last
      // solve rather than repeat it without end.
      report_line(io::fstring("(A,I5)", {" UNSTABLE, NCORDRY =", ncordry}));
      break;
    }
    ++ncordry;
  }
  if (IWETDRY > 0) io::close(kDumpUnit);
  if (io::Unit* log = run_log()) io::fwrite(*log, "(A,I5)", {" NCORDRY =", ncordry});

  if (IWETDRY > 0 && IDRYOPT < 0) drain_isolated_cells(w, dt);
  // Surface, face depths and reciprocals of the final state.
  for (int L = 2; L <= LA; ++L) P(L) = G * (HP(L) + BELV(L));
  finite_face_depths(kLevel, HUOLD, HVOLD, gvc);

  if (IWETDRY > 0) wet_cell_bookkeeping(w);
  if (NMDCH > 0 && IMDCHOUT > 0 && NMDCHOUT > 0 && N % NMDCHOUT == 0 && nlnkact > 0) {
    open_dump("MODCHAN.OUT", false);
    write_link_table(io::get(kDumpUnit), LinkStartFlows{&w.qu0, &w.qv0});
    io::close(kDumpUnit);
  }
  if (IGWATER > 0) soil_water(dt, AGWELV1, gvc);
  if (NMDCH > 0 && N == NSTEPS)
    if (io::Unit* log = run_log()) write_link_table(*log, LinkStartFlows{&w.qu0, &w.qv0});
  if (INEGDCHK > 0) {
    if (IMODEV2 == 0)
      NEGDEPDIA(w.qu0, w.qv0, kLevel);
    else if (IMODEV2 == 1)
      NEGDEPCHK();
  }
  for (int L = 2; L <= LA; ++L) IWETMASK(L) = WETMASK(L) ? 1 : 0;
  if (IDIVEX == 1) divergence_report(dt, old);
}

}  // namespace

void CALPUV2TDRY() { dry_step(false); }

// On generalized vertical layers (HDMT2TGVC, IWETDRY > 0); also reads
// KGVCP, KGVCU, KGVCV, GVCSCL, GVCSCU, GVCSCV and the integrals BINTGVC,
// BMOMGVC, BDEPGVC.
void CALPUV2TGDRY() { dry_step(true); }

}  // namespace tamo

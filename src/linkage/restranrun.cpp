// The time loop of the transport-only run mode.
//
// The constituents are advanced by the ordinary transport step, driven by
// the period means of "RESTRAN.INP" made volume-conservative by ADJMMT. With
// IRESAVG = 0 (unsteady) the run steps through the file: each period covers
// NLOGPER transport steps, over which the depth and the open-boundary
// salinity move linearly from the period left to the period approached,
//   X_k = X_start + (X_end - X_start) (k / NLOGPER), k = 1..NLOGPER,
// while the flows are the adjusted mean of the two periods. Any other
// IRESAVG holds the first period for the whole run.
//
// The transport step conserves mass only when its old depth is the depth of
// the step before: wherever the loop sets HP it first shifts H2P = H1P,
// H1P = HP, as the two-level free surface does, and keeps the period-start
// depth and the boundary interpolation base in its own work fields. Steps
// are two-level (CALCONC(2, 1): the old level is the current field) unless
// the salinity scheme is the centred three-level one (ADVOPT(1) = 1).
//
// At the end the transported salinity, temperature and dye replace their
// period means and the residual writers selected by their switches write
// one block each.
//
// Fields read: the period means of RESTRANRD, DYFACU, DXFACV, DZC, the
// concentration boundary lists, IL, JL, SAL, DYE, TEM and the controls.
// Written: HP, RHP, H1P, H2P, UHDY, VHDX, UHDY1, VHDX1, UHDYE, VHDXE, UHDY1E,
// VHDX1E, AB, SAL, SAL1, SALLPF, TEMLPF, DYELPF, N; through ADJMMT the
// advecting flows and "ADJMMT.DIA"; through the writers the residual files.
#include "linkage/restranrun.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "linkage/linkage.hpp"
#include "linkage/restran_work.hpp"
#include "output/output.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/finite_state.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

bool steady() { return IRESAVG != 0; }

// Refuses, before the file is opened, a run this build cannot finish: a
// period length that never ends a period, a selected residual writer or a
// member of the transport step that is still a stub.
void stop_at_entry(bool real_transport) {
  if (!steady() && NLOGPER <= 0)
    fatal(" TRANSPORT-ONLY RUN: THE AVERAGING PERIOD NLOGPER (NINTH ITEM OF THE TIME CARD) MUST BE POSITIVE, NLOGPER = " +
          std::to_string(NLOGPER));
  auto need = [](bool selected, std::string_view name) {
    if (selected && is_not_built(name)) not_built(name);
  };
  for (int k = 1; k <= 3; ++k) need(IRCONH(k) == 1 && TRANSW(k) > 0, "RCNHOUT");
  need(IRVECHOUT == 1, "RVECHOUT");
  need(IRSURFOUT == 1, "RSURFCN");
  need(IRCNVOUT(1) > 0, "RCVOUT");
  need(IRVCNVOUT > 0, "RVLCNVOUT");
  if (!real_transport) return;
  for (int c = 1; c <= 7; ++c) {
    if (TRANSW(c) <= 0) continue;
    need(ADVOPT(c) == 4, "COSTRANW");
    need(ADVOPT(c) == 5, "COSTRAN");
  }
  if (TRANSW(6) > 0 || TRANSW(7) > 0) need(true, IMODEV2 == 0 ? "SSEDTOX" : "SSEDTOXV2");
  if (ADVOPT(1) == 1 && I2TLMODE == 0) {
    if (IBALSW > 0)
      for (const char* s : {"CALBAL2", "CALBAL3", "CBALEV2", "CBALEV3", "CBALOD2", "CBALOD3"}) need(true, s);
    if (IBUDGET > 0)
      for (const char* s : {"BUDGET2", "BUDGET3"}) need(true, s);
  }
}

// New depth of the step: the levels shift first so that the transport step
// sees the depth of the step before as its old depth.
void set_depth(float weight_num, float weight_den) {
  const RArr1& H0 = restran_work.HSTART;
  for (int L = 2; L <= LA; ++L) {
    H2P(L) = H1P(L);
    H1P(L) = HP(L);
    HP(L) = H0(L) + (HLPF(L) - H0(L)) * weight_num / weight_den;
    RHP(L) = 1.0f / HP(L);
  }
}

// Applies f(LB) to every concentration open-boundary cell, sides south,
// west, east, north.
template <class F>
void each_boundary_cell(F f) {
  for (int n = 1; n <= NOBS; ++n) f(LOBS(n));
  for (int n = 1; n <= NOBW; ++n) f(LOBW(n));
  for (int n = 1; n <= NOBE; ++n) f(LOBE(n));
  for (int n = 1; n <= NOBN; ++n) f(LOBN(n));
}

// Open-boundary salinity at the weight num / den of the interval.
void boundary_salinity(float num, float den) {
  const RArr2& S0 = restran_work.SALOBC;
  each_boundary_cell([&](int LB) {
    for (int K = 1; K <= KC; ++K) SAL(LB, K) = S0(LB, K) + (SALLPF(LB, K) - S0(LB, K)) * num / den;
  });
}

// The layer flows of the period just read and their depth sums.
void period_flows() {
  for (int L = 1; L <= LC; ++L) UHDYE(L) = VHDXE(L) = 0.0f;
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      UHDY(L, K) = UHLPF(L, K) * DYFACU(L);
      VHDX(L, K) = VHLPF(L, K) * DXFACV(L);
      UHDYE(L) += UHDY(L, K) * DZC(K);
      VHDXE(L) += VHDX(L, K) * DZC(K);
    }
}

// Vertical diffusivity: the running geometric mean of the periods' values.
void blend_diffusivity() {
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) AB(L, K) = std::sqrt(AB(L, K) * ABLPF(L, K));
}

// Largest and smallest salinity and dye with their cells; ties keep the
// first cell found (layers outer, cells inner).
int ISMAX = 0, JSMAX = 0, KSMAX = 0, ISMIN = 0, JSMIN = 0, KSMIN = 0;

void extremes_report() {
  auto scan = [](const RArr2& c, float& vmax, float& vmin) {
    vmax = -100000.0f;
    vmin = 100000.0f;
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        if (c(L, K) > vmax) {
          vmax = c(L, K);
          ISMAX = IL(L), JSMAX = JL(L), KSMAX = K;
        }
        if (c(L, K) < vmin) {
          vmin = c(L, K);
          ISMIN = IL(L), JSMIN = JL(L), KSMIN = K;
        }
      }
  };
  float smax, smin;
  console_line(io::fstring("('  N=',I10)", {N}));
  const char* const fmt_max[2] = {"('  SALMAX=',F14.4,5X,'I,J,K=',3I10)", "('  DYEMAX=',F14.4,5X,'I,J,K=',3I10)"};
  const char* const fmt_min[2] = {"('  SALMIN=',F14.4,5X,'I,J,K=',3I10)", "('  DYEMIN=',F14.4,5X,'I,J,K=',3I10)"};
  const RArr2* fields[2] = {&SAL, &DYE};
  for (int f = 0; f < 2; ++f) {
    scan(*fields[f], smax, smin);
    console_line(io::fstring(fmt_max[f], {smax, ISMAX, JSMAX, KSMAX}));
    console_line(io::fstring(fmt_min[f], {smin, ISMIN, JSMIN, KSMIN}));
  }
}

// The residual output of the run's end: the transported fields stand in for
// the period means; temperature and dye are written like salinity.
void end_of_run_output() {
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      SALLPF(L, K) = SAL(L, K);
      TEMLPF(L, K) = TEM(L, K);
      DYELPF(L, K) = DYE(L, K);
    }
  if (IRCONH(1) == 1 && TRANSW(1) > 0) RCNHOUT(1, SALLPF);
  if (IRCONH(2) == 1 && TRANSW(2) > 0) RCNHOUT(2, TEMLPF);
  if (IRCONH(3) == 1 && TRANSW(3) > 0) RCNHOUT(3, DYELPF);
  if (IRVECHOUT == 1) RVECHOUT();
  if (IRSURFOUT == 1) RSURFCN();
  if (IRCNVOUT(1) > 0) RCVOUT(1);
  if (IRVCNVOUT > 0) RVLCNVOUT();
}

}  // namespace

void RESTRANRUN() {
  const RestranMembers m = restran_members;
  auto calconc = m.calconc ? m.calconc : &CALCONC;
  auto showout = m.showout ? m.showout : &SHOWOUT1;
  stop_at_entry(m.calconc == nullptr);
  size_restran_work();
  RArr1& H0 = restran_work.HSTART;
  RArr2& S0 = restran_work.SALOBC;

  // 1. The file and its first period.
  io::OpenOptions opt;
  opt.status = io::FileStatus::Old;
  if (io::open(99, "RESTRAN.INP", opt) != io::IoStatus::Ok)
    fatal(" TRANSPORT-ONLY RUN: THE INPUT FILE RESTRAN.INP IS MISSING OR CANNOT BE READ");
  NRESTRANPER = 0;
  RESTRANRD();

  // 2 - 6. Depths, diffusivity and flows of the first period, which is
  // also the period the run starts from.
  for (int L = 2; L <= LA; ++L) {
    HP(L) = H1P(L) = H2P(L) = H0(L) = HLPF(L);
    RHP(L) = 1.0f / HP(L);
  }
  for (int K = 1; K <= KS; ++K)
    for (int L = 2; L <= LA; ++L) AB(L, K) = ABLPF(L, K);
  period_flows();
  for (int L = 1; L <= LC; ++L) {
    UHDY1E(L) = UHDYE(L);
    VHDX1E(L) = VHDXE(L);
  }
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      UHDY1(L, K) = UHDY(L, K);
      VHDX1(L, K) = VHDX(L, K);
    }

  // 7, 8. Initial salinity; the boundary cells start from the period mean.
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      SAL(L, K) = SAL1(L, K) = IRTOPT == 0 ? 0.0f : SALLPF(L, K);
      S0(L, K) = SALLPF(L, K);
    }
  each_boundary_cell([](int LB) {
    for (int K = 1; K <= KC; ++K) SAL(LB, K) = SAL1(LB, K) = SALLPF(LB, K);
  });

  // 9. The first interval of an unsteady run: towards the second period.
  const float per = static_cast<float>(NLOGPER);
  if (!steady()) {
    RESTRANRD();
    set_depth(1.0f, per);
    blend_diffusivity();
    period_flows();
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) SAL(L, K) = SALLPF(L, K);
    boundary_salinity(1.0f, per);
  }

  // 10.
  ADJMMT();

  // The time loop.
  const int istl = ADVOPT(1) == 1 ? 3 : 2;
  const int is2tl = istl == 2 ? 1 : 0;
  int step = 0;
  for (N = 1; N <= NSTEPS; ++N) {
    ++step;
    calconc(istl, is2tl);
    if (ISHOWSW > 0) showout();
    if (IEXTREM == 1) extremes_report();
    check_finite_state();
    if (steady()) continue;
    if (step == NLOGPER) {
      // End of the period: it becomes the start of the next interval. The
      // last step of the run reads nothing more.
      for (int L = 2; L <= LA; ++L) {
        H0(L) = HLPF(L);
        UHDY1E(L) = UHDYE(L);
        VHDX1E(L) = VHDXE(L);
      }
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) {
          S0(L, K) = SALLPF(L, K);
          UHDY1(L, K) = UHDY(L, K);
          VHDX1(L, K) = VHDX(L, K);
        }
      step = 0;
      if (N == NSTEPS) continue;
      RESTRANRD();
      set_depth(1.0f, per);
      blend_diffusivity();
      period_flows();
      ADJMMT();
      boundary_salinity(1.0f, per);
    } else {
      set_depth(static_cast<float>(step + 1), per);
      boundary_salinity(static_cast<float>(step + 1), per);
    }
  }

  end_of_run_output();
  io::close(99);
}

}  // namespace tamo

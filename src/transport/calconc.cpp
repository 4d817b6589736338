// The serial transport step on sigma layers.
//
// One call advances every active class by one pass: step length; balance
// opening; upwind tables; advection of each class by the scheme its options
// select (classes 5 to 7 and the auxiliary cohesive field through the work
// arrays WRK3DA, WRK3DB); heat exchange; dye decay; the sediment and toxic
// step on its schedule; the balance stages; implicit vertical diffusion.
// Advection, the sediment step and vertical diffusion are timed into TSADV,
// TSSED and TVDIF; the relaxation toward observed concentrations ends it.
//
// CALCONC_PAR is the same step with the flux-corrected advection run as
// parallel jobs, one per constituent (transport_jobs.cpp), ICONCSW threads;
// afterwards the run's own thread count is restored. Each job runs whole on
// one thread, so both give the same fields.
//
// CALCONCGVC is the same pass on generalized vertical layers: CALTRANGVC,
// CALHTEXGVC, SSEDTOXGVC, the vertical diffusion over each cell's active
// layers, and the relaxation without flow conditions, its totals over the
// stretched layers.
#include <omp.h>

#include <algorithm>
#include <string>

#include "analysis/analysis.hpp"
#include "forcing/forcing.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "sediment/sediment.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/run_threads.hpp"
#include "state/section_timers.hpp"
#include "state/transport.hpp"
#include "state/work.hpp"
#include "transport/team.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

// Advects member m of a class field (new level a, old level b) through the
// shared work arrays, which both return to the member: the scheme may
// change the old level too.
template <class Scheme>
void advect_member(Scheme scheme, int ITRCLS, int NC, RArr3& a, RArr3& b, int m) {
  const bool team = transport_team();
  over_cell_blocks(1, LC, team, [&](int l0, int n) {
    for (int K = 1; K <= KC; ++K) {
      std::copy(a.ptr(l0, K, m), a.ptr(l0, K, m) + n, WRK3DA.ptr(l0, K));
      std::copy(b.ptr(l0, K, m), b.ptr(l0, K, m) + n, WRK3DB.ptr(l0, K));
    }
  });
  scheme(ITRCLS, NC, WRK3DA, WRK3DB);
  over_cell_blocks(1, LC, team, [&](int l0, int n) {
    for (int K = 1; K <= KC; ++K) {
      std::copy(WRK3DA.ptr(l0, K), WRK3DA.ptr(l0, K) + n, a.ptr(l0, K, m));
      std::copy(WRK3DB.ptr(l0, K), WRK3DB.ptr(l0, K) + n, b.ptr(l0, K, m));
    }
  });
}

// One transport pass; threaded runs the flux-corrected advection as jobs.
// On generalized vertical layers (Gvc, never threaded) with the generalized
// scheme, heat exchange, sediment step and vertical diffusion, the upwind
// tables only at the wet cells, and without the auxiliary cohesive field,
// the advective sediment and toxic sums of the sigma step.
template <bool Gvc>
void transport_step(int ISTL, int IS2TL, bool threaded) {
  const bool team = transport_team();
  // 1. Step length of the decay, the sediment time sums and the diffusion.
  float DELT;
  if (ISTL != 2)
    DELT = DT2;
  else
    DELT = IDTDYN != 0 ? DTDYN : DT;

  // 2. Balance opening.
  if (I2TLMODE > 0 && IBALSW > 0) BAL2T3A();

  // 3. Upwind tables, defaults; only the flux-corrected scheme reads the
  // tables (its wet-cell fluxes and the budget sums), so a pass that
  // advects no class by it, or a run with neither reader, builds none.
  auto fct = [](int c) { return TRANSW(c) == 1 && ADVOPT(c) < 4; };
  const bool tables = upwind_tables_needed() && (fct(1) || fct(2) || fct(3) || fct(5) || fct(6) || fct(7));
  const bool defaults = tables && !Gvc;
#pragma omp parallel for collapse(2) schedule(static) if (team && defaults)
  for (int K = 1; K <= (defaults ? KC : 0); ++K)
    for (int L = 2; L <= LA; ++L) {
      LUPU(L, K) = L;
      LUPV(L, K) = L;
      KUPW(L, K) = K;
    }
  if (threaded) clear_transport_job_copies();

  // 4. Advection.
  auto caltran = [&](int cls, int nc, RArr2& a, RArr2& b) {
    if (Gvc)
      CALTRANGVC(ISTL, IS2TL, cls, nc, a, b);
    else
      CALTRAN(ISTL, IS2TL, cls, nc, a, b);
  };
  if (I1DCHAN > 0) {
    SectionTimer timer;
    auto chan = [&](int cls, int nc, RArr2& a, RArr2& b) { CALTRAN1D(ISTL, cls, nc, a, b); };
    if (TRANSW(1) == 1) chan(1, 1, SAL, SAL1);
    if (TRANSW(2) == 1) chan(2, 2, TEM, TEM1);
    if (TRANSW(3) == 1) chan(3, 3, DYE, DYE1);
    if (TRANSW(5) == 1)
      for (int m = 1; m <= NTOX; ++m) advect_member(chan, 5, NCTOX(m), TOX, TOX1, m);
    if (TRANSW(6) == 1)
      for (int m = 1; m <= NSED; ++m) advect_member(chan, 6, NCSED(m), SED, SED1, m);
    if (TRANSW(7) == 1)
      for (int m = 1; m <= NSND; ++m) advect_member(chan, 7, NCSND(m), SND, SND1, m);
    timer.add_to(TSADV, &WTSADV);
  } else if (I1DCHAN == 0) {
    // Stage 1: Courant numbers of the alternative schemes.
    if (IADVALT == 1) alternative_courant_numbers(ISTL, DELT);

    // Stage 2: upwind tables from the signs of the flows, wet cells only.
#pragma omp parallel for collapse(2) schedule(static) if (team && tables)
    for (int K = 1; K <= (tables ? KC : 0); ++K)
      for (int L = 2; L <= LA; ++L) {
        if (!WETMASK(L)) continue;
        LUPU(L, K) = UHDY2(L, K) >= 0.0f ? L - 1 : L;
        LUPV(L, K) = VHDX2(L, K) >= 0.0f ? LSCELL(L) : L;
      }
    if (KC > 1 && tables) {
#pragma omp parallel for collapse(2) schedule(static) if (team)
      for (int K = 1; K <= KS; ++K)
        for (int L = 2; L <= LA; ++L) {
          if (!WETMASK(L)) continue;
          KUPW(L, K) = W2(L, K) >= 0.0f ? K : K + 1;
        }
    }

    // Stage 3: the flux-corrected scheme. The flux sums of the budget
    // series see the first toxic's sources; in the threaded step they come
    // once after all jobs, when the sediment classes have been advected too.
    SectionTimer timer;
    const bool sums = !Gvc && ITOXALL == 1 && NTOX >= 1 && fct(5);
    if (threaded) {
      const RArr2* toxic_sources = transport_job_pass(ISTL, IS2TL);
      if (sums && toxic_sources) advective_flux_sums(DELT, *toxic_sources);
    } else {
      if (fct(1)) caltran(1, 1, SAL, SAL1);
      if (fct(2)) caltran(2, 2, TEM, TEM1);
      if (fct(3)) caltran(3, 3, DYE, DYE1);
      if (fct(5))
        for (int m = 1; m <= NTOX; ++m) {
          advect_member(caltran, 5, NCTOX(m), TOX, TOX1, m);
          if (m == 1 && sums) advective_flux_sums(DELT, FQSRC);
        }
      if (fct(6))
        for (int m = 1; m <= NSED; ++m) advect_member(caltran, 6, NCSED(m), SED, SED1, m);
      if (fct(7))
        for (int m = 1; m <= NSND; ++m) advect_member(caltran, 7, NCSND(m), SND, SND1, m);
    }
    if (!Gvc && ISETVEL == 99 && fct(6)) {
      over_cell_blocks(1, LC, team, [](int l0, int n) {
        for (int K = 1; K <= KC; ++K) {
          std::copy(SEDAUX.ptr(l0, K), SEDAUX.ptr(l0, K) + n, WRK3DA.ptr(l0, K));
          std::copy(SEDAUX.ptr(l0, K), SEDAUX.ptr(l0, K) + n, WRK3DB.ptr(l0, K));
        }
      });
      CALTRAN(ISTL, IS2TL, 9, NSED >= 1 ? NCSED(1) : 0, WRK3DA, WRK3DB);
      over_cell_blocks(1, LC, team, [](int l0, int n) {
        for (int K = 1; K <= KC; ++K) std::copy(WRK3DA.ptr(l0, K), WRK3DA.ptr(l0, K) + n, SEDAUX.ptr(l0, K));
      });
    }
    timer.add_to(TSADV, &WTSADV);

    // Stage 4: the alternative schemes.
    if (IADVALT == 1) {
      auto w = [&](int cls, int nc, RArr2& a, RArr2& b) { COSTRANW(ISTL, IS2TL, cls, nc, a, b); };
      auto c = [&](int cls, int nc, RArr2& a, RArr2& b) { COSTRAN(ISTL, IS2TL, cls, nc, a, b); };
      auto on = [](int cls, int opt) { return TRANSW(cls) == 1 && ADVOPT(cls) == opt; };
      if (on(1, 4)) w(1, 1, SAL, SAL1);
      if (on(2, 4)) w(2, 2, TEM, TEM1);
      if (on(3, 4)) w(3, 3, DYE, DYE1);
      if (on(1, 5)) c(1, 1, SAL, SAL1);
      if (on(2, 5)) c(2, 2, TEM, TEM1);
      if (on(3, 5)) c(3, 3, DYE, DYE1);
      struct Cls { int cls; RArr3& a; RArr3& b; const IArr1& nc; int n; };
      for (const Cls& k : {Cls{5, TOX, TOX1, NCTOX, NTOX}, Cls{6, SED, SED1, NCSED, NSED},
                           Cls{7, SND, SND1, NCSND, NSND}}) {
        if (TRANSW(k.cls) != 1) continue;
        for (int m = 1; m <= k.n; ++m) {
          if (ADVOPT(k.cls) == 4) advect_member(w, k.cls, k.nc(m), k.a, k.b, m);
          if (ADVOPT(k.cls) == 5) advect_member(c, k.cls, k.nc(m), k.a, k.b, m);
        }
      }
      timer.add_to(TSADV, &WTSADV);
    }
  }

  // 6. Surface and bed heat exchange.
  if (TRANSW(2) > 0) {
    if (Gvc)
      CALHTEXGVC(ISTL);
    else
      CALHTEX(ISTL);
  }

  // 7. First-order decay of dye.
  if (TRANSW(3) > 0) {
    const float f = 1.0f / (1.0f + DELT * DYEDECAY);
#pragma omp parallel for collapse(2) schedule(static) if (team)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) DYE(L, K) = DYE(L, K) * f;
  }

  // 8. Sediment and toxic step on its schedule.
  int ISED = 0;
  if (TRANSW(6) > 0 || TRANSW(7) > 0) {
    SectionTimer timer;
    auto run = [&] {
      if (Gvc)
        SSEDTOXGVC(ISTL, IS2TL);
      else if (IMODEV2 == 0 && threaded && I2TLMODE > 0)
        SSEDTOX_PAR(ISTL, IS2TL);
      else if (IMODEV2 == 0)
        SSEDTOX(ISTL, IS2TL);
      else
        SSEDTOXV2(ISTL, IS2TL);
      ISED = 1;
    };
    // The bed toxic step covers the time since its last call: every pass
    // of a two-level run, and every leapfrog pass of a three-level run (DT
    // of the clock each; the correction pass repeats its step).
    auto count_bed_toxic = [](float dt) {
      ++ICALTOXB;
      DTTOXSUM = ICALTOXB == 1 ? dt : DTTOXSUM + dt;
    };
    if (I2TLMODE > 0) {
      ++ISEDCNT;
      DTSEDSUM = ISEDCNT == 1 ? DELT : DTSEDSUM + DELT;
      count_bed_toxic(DELT);
      if (ISEDCNT == NSEDPER) {
        run();
        ISEDCNT = 0;
      }
    } else if (I2TLMODE == 0) {
      if (ISTL == 3) count_bed_toxic(DT);
      if (NCORCNT == NCORPER - 1) {
        DTSEDSUM = static_cast<float>(NCORPER) * DT;
        run();
      }
    }
    timer.add_to(TSSED, &WTSSED);
  }

  // 9. Balance stages 2 and 3.
  if (I2TLMODE == 0 && ISTL != 2 && IBALSW > 0) {
    CALBAL2();
    CALBAL3();
    if (N % 2 == 0) {
      CBALEV2();
      CBALEV3();
    } else {
      CBALOD2();
      CBALOD3();
    }
  }
  if (I2TLMODE > 0 && IBALSW > 0) {
    BAL2T2();
    BAL2T3B(ISED);
  }
  if (I2TLMODE == 0 && ISTL != 2 && IBUDGET > 0) {
    BUDGET2();
    BUDGET3();
  }
  if (I2TLMODE == 0 && IBUDGET > 0 && ISED == 1 && TRANSW(7) > 0 && (IBEDLOAD != 0 || NSBLBC > 0))
    budget_bed_load();

  // The run's own thread count for what follows.
  if (threaded) omp_set_num_threads(capped_run_thread_count());

  // 10. Implicit vertical diffusion.
  if (KC != 1) {
    SectionTimer timer;
    if (Gvc)
      diffuse_constituents_vertically_gvc(DELT);
    else
      diffuse_constituents_vertically(DELT);
    timer.add_to(TVDIF, &WTVDIF);
  }

  // 11. Relaxation toward observed concentrations.
  if (NCDA > 0) assimilate_concentrations(Gvc);
}

}  // namespace

void CALCONC(int ISTL, int IS2TL) { transport_step<false>(ISTL, IS2TL, false); }

void CALCONC_PAR(int ISTL, int IS2TL) { transport_step<false>(ISTL, IS2TL, true); }

void CALCONCGVC(int ISTL, int IS2TL) { transport_step<true>(ISTL, IS2TL, false); }

void transport_startup_warnings() {
  auto warn = [](const std::string& line) {
    for (int u : {6, 8})
      if (io::Unit* unit = io::find(u)) unit->write_line(line);
  };
  static const char* const names[8] = {"",      "SALINITY", "TEMPERATURE", "DYE", "",
                                        "TOXIC", "COHESIVE SEDIMENT", "SAND"};
  for (int c : {1, 2, 3, 5, 6, 7}) {
    const std::string cls = " WARNING: CLASS " + std::to_string(c) + " (" + names[c] + ")";
    if (TRANSW(c) >= 2)
      warn(cls + " HAS TRANSW = " + std::to_string(TRANSW(c)) +
           ": IT IS DIFFUSED BUT NOT ADVECTED");
    else if (TRANSW(c) == 1 && I1DCHAN == 0 && ADVOPT(c) > 5)
      warn(cls + " HAS ADVOPT = " + std::to_string(ADVOPT(c)) +
           ": IT IS DIFFUSED BUT NOT ADVECTED");
  }
  if (I2TLMODE > 0 && NSEDPER <= 0 && (TRANSW(6) > 0 || TRANSW(7) > 0))
    warn(" WARNING: NSEDPER = " + std::to_string(NSEDPER) +
         ": THE SEDIMENT AND TOXIC STEP NEVER RUNS");
  // The generalized-vertical transport keeps no constituent fluxes for the
  // residual averaging.
  if (IGVC == 1 && IRESAVG != 2 && IRESTROUT == 1)
    warn(" WARNING: THE GENERALIZED VERTICAL LAYERS KEEP NO CONSTITUENT FLUXES: THE RESIDUAL CONSTITUENT FLUXES"
         " STAY 0");
}

}  // namespace tamo

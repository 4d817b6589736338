// The three-time-level drivers on sigma layers (HDMT) and on generalized
// vertical layers (HDMTGVC): set-up of the first step, the step loop with
// its leapfrog pass over two base steps and, every NCORPER-th step, the
// two-level correction pass over one base step, the output schedule of each
// step and the end of the run.
//
// On generalized vertical layers the bed loops of the driver (bottom-layer
// velocities, bottom stresses, the bed turbulence value at KGVCP - 1) run
// on each cell's and face's bottom active layer, and the members are the
// generalized ones: CALAVBGVC, CALEXPGVC, CALPUVGVC or CALPUVGVCDRY,
// CALUVWGVC, CALCONCGVC (every pass) and CALQQ1GVC.
//
// Fields written by the driver itself: the layer levels W1/W2, V1/V2,
// U1/U2, VHDX1/VHDX2, UHDY1/UHDY2 (leapfrog passes), TAUSX1, TAUSY1,
// BSTRX, BSTRY, BSTRX1, BSTRY1, QQ, QQ1, QQ2 at the bed and the surface,
// BSTRCOH, BSTRSND, HPCOR, HSTATCOR, UATV, VATU, U1ATV, V1ATU, BSLRX,
// BSLRY, BSLRZ, TBCE..TBCS, CFLU..CFLC, BUOY1, the water-quality transports
// (UHDYWQ, VHDXWQ, UWQ, VWQ, WWQ, HPWQ, HPWQ1), and the clock: N, TIMESEC,
// TIMEDAY, ISTL, WTL1, WTL2, NCORCNT.
#include <algorithm>
#include <string>

#include "analysis/analysis.hpp"
#include "analysis/balance.hpp"
#include "drivers/drivers.hpp"
#include "drivers/frame.hpp"
#include "drivers/members.hpp"
#include "drivers/pass_pieces.hpp"
#include "momentum/momentum.hpp"
#include "platform/cells.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/section_timers.hpp"
#include "state/series.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

// The three-level drivers tell their correction pass from a two-level step
// by this flag of CALTAUB, CALUVW and the transport step.
constexpr int kI2TLFLG = 0;

// The run is on generalized vertical layers (HDMTGVC).
bool gvc() { return frame::generalized_layers(); }

// Bed interface of cell L: below its bottom active layer.
int bed_interface(int L) { return frame::bottom_layer(L) - 1; }

// ---- Checks at entry -------------------------------------------------------

// The members the switches select, in the order the run would first call
// them, so that a run that cannot be completed stops before its first pass.
void check_selected_members() {
  // Set-up and the pass.
  pass::check_setup_members();
  if (NSTEPS <= 0) return;
  if (IBALSW > 0) TAMO_REQUIRE(CALBAL1);
  if (IBUDGET > 0) TAMO_REQUIRE(BUDGET1);
  pass::check_mixing_members(gvc());
  if (IMOMOPT <= 2) {
    if (gvc())
      TAMO_REQUIRE(CALEXPGVC);
    else
      TAMO_REQUIRE(CALEXP);
  }
  if (IMOMOPT == 5 || IMOMOPT == 6) TAMO_REQUIRE(CALEXP2);
  if (IMOMOPT == 9) TAMO_REQUIRE(CALEXP9);
  pass::check_series_members();
  if (IMDCHAN == 0 && IWETDRY == 0) {
    if (gvc())
      TAMO_REQUIRE(CALPUVGVC);
    else
      TAMO_REQUIRE(CALPUV);
  }
  if (IMDCHAN > 0 || (IWETDRY > 0 && IMDCHAN <= 0)) {
    if (gvc())
      TAMO_REQUIRE(CALPUVGVCDRY);
    else
      TAMO_REQUIRE(CALPUVDRY);
  }
  if (gvc()) {
    TAMO_REQUIRE(CALUVWGVC);
    TAMO_REQUIRE(CALCONCGVC);
    require_sediment_step(true);
  } else {
    TAMO_REQUIRE(CALUVW);
    if (ICONCSW == 1) TAMO_REQUIRE(CALCONC);
    require_sediment_step();
    if (ICONCSW >= 2) TAMO_REQUIRE(CALCONC_PAR);
  }
  if (TRANSW(8) > 0) TAMO_REQUIRE(WQ3D);
  if (TRANSW(4) > 0) TAMO_REQUIRE(CALSFT);
  if (IBALSW > 0) TAMO_REQUIRE(CALBAL4);
  pass::check_turbulence_members(true, gvc());
  // The linkage averaging of the even steps writes the linkage files at its
  // first call.
  if (IICM > 0 && IRESAVG != 2 && members().CALMMT == real_members().CALMMT && is_not_built("ICMLINK"))
    not_built("ICMLINK");
  pass::check_output_members(true, gvc());
  if (IBALSW > 0) TAMO_REQUIRE(CALBAL5);
  if (IBUDGET > 0) TAMO_REQUIRE(BUDGET5);
}

// One warning line to the console and the run log.
void warn(const std::string& line) {
  for (int u : {6, 8})
    if (io::Unit* unit = io::find(u)) unit->write_line(line);
}

// The books report at the end of their periods and take their boundary and
// source flows from the transport step: say so when the controls leave a
// book without a report or without those flows.
void book_warnings() {
  const bool books = IBALSW > 0 || IBUDGET > 0;
  if (!books) return;
  if (NLOGPER < 1)
    warn(" WARNING: NLOGPER = " + std::to_string(NLOGPER) + ": THE BALANCE AND BUDGET BOOKS NEVER REPORT");
  else if (NLOGPER < 2 && IBALSW > 0)
    warn(" WARNING: NLOGPER = " + std::to_string(NLOGPER) + ": THE EVEN-STEP AND ODD-STEP BALANCES NEVER REPORT");
  if (ICONCSW <= 0)
    warn(" WARNING: ICONCSW = " + std::to_string(ICONCSW) +
         ": NO TRANSPORT STEP BOOKS THE BOUNDARY AND SOURCE FLOWS, WHICH SHOW AS ERROR");
}

void check_controls() {
  check_dispersion_step();
  check_three_level_flow_controls();
}

// ---- Set-up -------------------------------------------------------------------

// The bed stresses of the sediment from the bed turbulence value; on
// generalized layers only from the plain form (IWAVEOPT = 0).
void boundary_values_at_setup() {
  frame::turbulence_boundary_three_level(true);
  frame::turbulence_boundary_three_level(false);
  if (gvc() && IWAVEOPT != 0) return;
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    BSTRCOH(L) = QQ(L, bed_interface(L)) / CTE2P667;
    BSTRSND(L) = BSTRCOH(L);
  }
}

void first_step_setup() {
  frame::clear_courant_maxima();
  frame::corner_depths(true, true);
  ISTL = 3;
  pass::stresses_at_setup(ISTL, kI2TLFLG);
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int L = 2; L <= LA; ++L) {
    BSLRX(L) = BSLRY(L) = BSLRZ(L) = 1.0f;
    TBCE(L) = TBCW(L) = TBCN(L) = TBCS(L) = 1.0f;
  }
  boundary_values_at_setup();
}

// ---- The pass -----------------------------------------------------------------

// The turbulence levels of n cells at one interface, each field a run
// from the first cell.
template <bool Sum>
void shift_turbulence_run(int n, Run qq2, Run qq1, ConstRun qq) {
  for (int i = 0; i < n; ++i) {
    qq2[i] = Sum ? qq[i] + qq1[i] : 2.0f * qq1[i];
    qq1[i] = qq[i];
  }
}

// The turbulence levels of the n cells from l0 at interface K.
template <bool Sum>
void shift_turbulence_block(int l0, int n, int K) {
  shift_turbulence_run<Sum>(n, QQ2.ptr(l0, K), QQ1.ptr(l0, K), QQ.ptr(l0, K));
}

// The same at each cell's own bed interface (generalized layers): by runs
// of cells with one bottom layer, cell by cell between them.
template <bool Sum>
void shift_turbulence_bed_gvc(int l0, int n) {
  const int* kb = KGVCP.ptr(1) - 1;
  frame::by_layer_runs(
      kb, kb, l0, l0 + n, [](int a, int b, int k, int) { shift_turbulence_block<Sum>(a, b - a, k - 1); },
      [](int a, int b) {
        for (int L = a; L < b; ++L) {
          const int K = bed_interface(L);
          QQ2(L, K) = Sum ? QQ(L, K) + QQ1(L, K) : 2.0f * QQ1(L, K);
          QQ1(L, K) = QQ(L, K);
        }
      });
}

// Blocks of the members' sweeps; the bed and the surface interface are
// apart on every grid, so each is shifted over a whole block in turn.
template <bool Sum>
void shift_stress_and_turbulence_blocks() {
  if (LA < 2) return;
  const int kc = KC;
  const SweepBlocks blocks(2, LA, frame::wide());
#pragma omp parallel for schedule(static) if (frame::wide())
  for (int b = 0; b < blocks.count; ++b) {
    const auto [l0, n] = blocks[b];
    std::copy_n(BSTRX.ptr(l0), n, BSTRX1.ptr(l0));
    std::copy_n(BSTRY.ptr(l0), n, BSTRY1.ptr(l0));
    if (gvc())
      shift_turbulence_bed_gvc<Sum>(l0, n);
    else
      shift_turbulence_block<Sum>(l0, n, 0);
    shift_turbulence_block<Sum>(l0, n, kc);
  }
}

// The bottom stress and turbulence levels move back one level at the bed
// and the surface; the level two back of the bed and surface turbulence is
// the sum of the two newer ones (momentum option 2) or twice the previous.
void shift_stress_and_turbulence() {
  if (IMOMOPT == 2)
    shift_stress_and_turbulence_blocks<true>();
  else
    shift_stress_and_turbulence_blocks<false>();
}

void external_solve() {
  SectionTimer t;
  if (IMDCHAN == 0 && IWETDRY == 0)
    (gvc() ? members().CALPUVGVC : members().CALPUV)(ISTL);
  else if (IMDCHAN > 0 || (IWETDRY > 0 && IMDCHAN <= 0))
    (gvc() ? members().CALPUVGVCDRY : members().CALPUVDRY)(ISTL);
  t.add_to(TPUV, &WTPUV);
}

void one_pass() {
  DriverMembers& m = members();
  const bool leapfrog = ISTL == 3;
  const bool even = N % 2 == 0;
  pass::vertical_mixing(gvc(), ISTL);
  if (leapfrog && IWAVEOPT == 1) m.WAVEBL();
  if (leapfrog && IWAVEOPT == 2) m.WAVEFLD();
  {
    SectionTimer t;
    if (IMOMOPT <= 2) (gvc() ? m.CALEXPGVC : m.CALEXP)(ISTL);
    if (IMOMOPT == 5 || IMOMOPT == 6) m.CALEXP2(ISTL);
    if (IMOMOPT == 9) m.CALEXP9(ISTL);
    t.add_to(TCEXP, &WTCEXP);
  }
  pass::series_and_sources(ISTL);
  if (leapfrog && IMOMOPT >= 3 && IMOMOPT <= 8) {
    pass::update_surface_stress();
    pass::correct_explicit_forcing();
  }
  external_solve();
  pass::log_line_and_solver_extremes();
  if (leapfrog) {
    pass::rotate_layer_levels();
    if (IMOMOPT <= 2 || IMOMOPT >= 9) pass::update_surface_stress();
  }
  pass::layer_velocities(gvc(), ISTL, kI2TLFLG);
  if (gvc()) m.CALCONCGVC(ISTL, kI2TLFLG);
  if (!gvc() && ICONCSW == 1) m.CALCONC(ISTL, kI2TLFLG);
  if (!gvc() && ICONCSW >= 2) m.CALCONC_PAR(ISTL, kI2TLFLG);
  pass::totals_and_checks(false);
  if (leapfrog && even && (TRANSW(8) > 0 || IICM > 0 || TRANSW(4) > 0)) pass::three_level_water_quality_transports();
  pass::buoyancy(leapfrog);
  if (NCORCNT != NCORPER && IBALSW > 0) {
    m.CALBAL4();
    even ? m.CBALEV4() : m.CBALOD4();
  }
  if (!leapfrog && IBUDGET > 0) budget_correction();
  frame::corner_depths(false, true);
  if (leapfrog && IHDIFF > 0) m.CALHDIFF();
  if (leapfrog) shift_stress_and_turbulence();
  m.CALTAUB(ISTL, kI2TLFLG);
  frame::bottom_stress_and_turbulence_boundary_three_level();
  pass::turbulence_transport(true, gvc(), ISTL, kI2TLFLG);
  if (IRESAVG != 2 && IICM > 0 && leapfrog && even) m.CALMMT();
}

// A step: its time, log period and ramps, the opening of the books, the
// leapfrog pass and, when the correction counter has reached its period,
// the correction pass of the same step; then the outputs.
void one_step() {
  DriverMembers& m = members();
  TIMESEC = static_cast<double>(TUNIT) * TSTART + static_cast<double>(DT) * N;
  TIMEDAY = static_cast<float>(TIMESEC / 86400.0);
  pass::log_period_and_ramps(1);
  // Every step opens the books whose period starts in it, corrected or not,
  // so that no period carries on the sums of the one before; the books keep
  // the open-boundary concentrations that the leapfrog pass advects from.
  if (IBALSW > 0 || IBUDGET > 0) keep_leapfrog_boundary_levels();
  if (IBALSW > 0) {
    m.CALBAL1();
    N % 2 == 0 ? m.CBALEV1() : m.CBALOD1();
  }
  if (IBUDGET > 0) m.BUDGET1();
  for (;;) {
    one_pass();
    if (NCORCNT == NCORPER) {
      NCORCNT = 0;
      WTL1 = WTL2 = 0.5f;
      ISTL = 2;
      continue;
    }
    WTL1 = 1.0f;
    ISTL = 3;
    ++NCORCNT;
    WTL2 = 0.0f;
    break;
  }
  pass::step_outputs(true, gvc());
}

void run(bool generalized_layers) {
  const auto checks = [] {
    check_controls();
    book_warnings();
    check_selected_members();
  };
  const auto steps = [] {
    for (N = 1; N <= NSTEPS; ++N) one_step();
    if (NSTEPS > 0) N = NSTEPS;
  };
  pass::run(generalized_layers, 3, true, checks, first_step_setup, steps);
}

}  // namespace

void HDMT() { run(false); }
void HDMTGVC() { run(true); }

}  // namespace tamo

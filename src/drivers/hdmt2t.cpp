// The two-time-level drivers, on sigma layers (HDMT2T) and on generalized
// vertical layers (HDMT2TGVC): set-up of the first step, the run clock, the
// pass of every step in its fixed order, the output schedule and the end of
// the run. One body serves both grids; on generalized vertical layers the
// frame's bed loops take each cell's and face's bottom active layer, the
// column members are their generalized-vertical forms, the transport runs
// serially every pass, and the outputs add the profiles, the
// three-dimensional dump and the third console layout.
#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/analysis.hpp"
#include "drivers/caldtdyn.hpp"
#include "drivers/drivers.hpp"
#include "drivers/frame.hpp"
#include "drivers/members.hpp"
#include "drivers/pass_pieces.hpp"
#include "drivers/run_files.hpp"
#include "momentum/momentum.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/section_timers.hpp"
#include "state/series.hpp"
#include "state/work.hpp"
#include "transport/transport.hpp"

namespace tamo {

namespace {

// Time level and flag of every member call of a two-level run.
constexpr int kISTL = 2;
constexpr int kI2TLFLG = 1;

// The grid of the run in progress: false sigma, true generalized vertical
// layers.
bool gvc() { return frame::generalized_layers(); }

// ---- Checks at entry -------------------------------------------------------

// The members the switches select, in the order the run would first call
// them, so that a run that cannot be completed stops before its first pass.
void check_selected_members() {
  // Set-up and the pass.
  pass::check_setup_members();
  if (NSTEPS <= 0) return;
  if (I2TLMODE > 0 && IBALSW > 0) TAMO_REQUIRE(BAL2T1);
  pass::check_mixing_members(gvc());
  if (I2TLMODE == 1) {
    if (gvc())
      TAMO_REQUIRE(CALEXP2TGVC);
    else
      TAMO_REQUIRE(CALEXP2T);
  }
  if (I2TLMODE == 2 && !gvc()) TAMO_REQUIRE(CALIMP2T);
  pass::check_series_members();
  if (gvc()) {
    if (IWETDRY == 0) TAMO_REQUIRE(CALPUV2TGVC);
    if (IWETDRY > 0) TAMO_REQUIRE(CALPUV2TGDRY);
    TAMO_REQUIRE(CALUVWGVC);
    TAMO_REQUIRE(CALCONCGVC);
    require_sediment_step(true);
  } else {
    if (IMDCHAN == 0 && IWETDRY == 0) TAMO_REQUIRE(CALPUV2T);
    if (IMDCHAN > 0 || IWETDRY > 0) TAMO_REQUIRE(CALPUV2TDRY);
    TAMO_REQUIRE(CALUVW);
    if (ICONCSW == 1) TAMO_REQUIRE(CALCONC);
    require_sediment_step();
    if (ICONCSW >= 2 || ICONCSW == -1) TAMO_REQUIRE(CALCONC_PAR);
  }
  if (TRANSW(8) > 0) TAMO_REQUIRE(WQ3D);
  if (TRANSW(4) > 0) TAMO_REQUIRE(CALSFT);
  if (I2TLMODE > 0 && IBALSW > 0) TAMO_REQUIRE(BAL2T4);
  pass::check_turbulence_members(false, gvc());
  pass::check_output_members(false, gvc());
}

void check_controls() {
  check_surfamp_step();
  check_dispersion_step();
  // The residual averaging is skipped when the ICM linkage is chosen, so no
  // ICM file would ever be written.
  if (IWASP == 99)
    fatal({" IWASP = 99 ON CARD 5 SELECTS THE ICM LINKAGE, WHICH THE TWO-TIME-LEVEL SIGMA DRIVER",
           " DOES NOT WRITE: CHOOSE ANOTHER LINKAGE OPTION"},
          {6, 7, 8});
  // The budget series advances its next step by NSTEPREF / NTOXALLW.
  if (ITOXALL == 1 && NTOXALLW <= 0)
    fatal({" ITOXALL = 1 ON CARD 441 NEEDS A POSITIVE NUMBER OF BUDGET WRITES PER REFERENCE",
           " PERIOD NTOXALLW, WHICH IS " + std::to_string(NTOXALLW)},
          {6, 7, 8});
  check_two_level_flow_controls();
}

// ---- Pieces of the pass ------------------------------------------------------

// Net inflow of the pass into the cells whose surface is free, added to the
// running volume of the volume-elevation table.
void advance_table_volume() {
  double q = 0.0;
  const bool drain = IDRYOPT < 0 && QDRYLOSS.allocated();
  for (int L = 2; L <= LA; ++L)
    if (PBMASK(L) != 0.0f) {
      q += static_cast<double>(QSUME(L)) - INFILQ(L) - EVAPQ(L);
      if (drain) q -= QDRYLOSS(L);
    }
  const double dv = static_cast<double>(DT) * NSTEPINC * q;
  VOLTOT = static_cast<float>(VOLTOT + dv);
  VOLTOT0 = static_cast<float>(VOLTOT0 + dv);
}

void water_quality_transports() {
  if (TRANSW(4) <= 0 && TRANSW(8) <= 0) return;
  pass::two_back_water_quality_transports(DT * static_cast<float>(NSTEPINC));
}

// Bottom stress and the turbulence boundary values of the new level, with
// the corner report of the closed-face form at each reference period.
void bottom_stress_and_boundary_values() {
  members().CALTAUB(kISTL, kI2TLFLG);
  const bool report = frame::boundary_form() == 2 && ICORNOUT > 0 && NSTEPREF > 0 && N % NSTEPREF == 0;
  frame::bottom_stress_and_turbulence_boundary(ISEDOPT3 > 0);
  if (report) write_corner_report();
}

void external_solve() {
  SectionTimer t;
  if (gvc()) {
    if (IWETDRY == 0) members().CALPUV2TGVC();
    if (IWETDRY > 0) members().CALPUV2TGDRY();
    t.add_to(TPUV, &WTPUV);
    return;
  }
  const bool dry = IMDCHAN > 0 || (IMDCHAN <= 0 && IWETDRY > 0);
  if (dry)
    members().CALPUV2TDRY();
  else if (IMDCHAN == 0 && IWETDRY == 0)
    members().CALPUV2T();
  t.add_to(TPUV, &WTPUV);
}

// ---- Set-up and clock ------------------------------------------------------------

void first_step_setup() {
  if (ICORNER > 0) frame::set_corner_mask();
  frame::copy_levels_at_setup();
  // The generalized-vertical driver starts from the plain mean corner depth.
  frame::corner_depths(true, gvc());
  pass::stresses_at_setup(kISTL, kI2TLFLG);
  for (int L = 2; L <= LA; ++L) {
    BSLRX(L) = 1.0f;
    BSLRY(L) = 1.0f;
    BSLRZ(L) = 1.0f;
  }
  if (ISEDOPT3 > 0) frame::slope_ratios();
  const int form = frame::boundary_form();
  if (form == 2) open_corner_files();
  frame::turbulence_boundary(true);
  frame::turbulence_boundary(false);
  if (form == 1 || form == 2)
    for (int L = 2; L <= LA; ++L) {
      BSTRCOH(L) = QQ(L, frame::bottom_layer(L) - 1) / CTE2P667;
      BSTRSND(L) = BSTRCOH(L);
    }
  if (form == 2) write_initial_corner_weights();
}

// Clock, log period and start-up ramps at the head of a pass.
void advance_clock() {
  if (IDTDYN == 0) {
    N = N + 1;
  } else {
    if (IDTDHDT == 0)
      CALDTDYN();
    else
      CALDTDYNH();
    N = N + NSTEPINC;
  }
  const float rn = static_cast<float>(N);
  ELAPSEC = static_cast<double>(DT) * rn;
  ELAPDAY = static_cast<float>(ELAPSEC / 86400.0);
  TIMESEC = static_cast<double>(TUNIT) * TSTART + static_cast<double>(DT) * rn;
  TIMEDAY = static_cast<float>(TIMESEC / 86400.0);

  pass::log_period_and_ramps(IDTDYN == 0 ? 1 : NSTEPINC);
}

void one_pass() {
  DriverMembers& m = members();
  if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T1();
  pass::vertical_mixing(gvc(), kISTL);
  if (IWAVEOPT == 1) m.WAVEBL();
  if (IWAVEOPT == 2) m.WAVEFLD();
  {
    SectionTimer t;
    if (I2TLMODE == 1) gvc() ? m.CALEXP2TGVC() : m.CALEXP2T();
    if (I2TLMODE == 2 && !gvc()) m.CALIMP2T();
    t.add_to(TCEXP, &WTCEXP);
  }
  pass::series_and_sources(kISTL);
  const bool stress_first = IMOMOPT >= 3 && IMOMOPT <= 8;
  if (stress_first) {
    pass::update_surface_stress();
    pass::correct_explicit_forcing();
  }
  external_solve();
  if (!gvc() && IWETDRY >= 1 && IWETDRY <= 98) advance_table_volume();

  pass::log_line_and_solver_extremes();

  pass::swap_layer_levels();
  if (!stress_first) pass::update_surface_stress();
  pass::layer_velocities(gvc(), kISTL, kI2TLFLG);
  if (gvc()) {
    m.CALCONCGVC(kISTL, kI2TLFLG);
  } else {
    if (ICONCSW == 1) m.CALCONC(kISTL, kI2TLFLG);
    if (ICONCSW >= 2) m.CALCONC_PAR(kISTL, kI2TLFLG);
    if (ICONCSW == -1) {
      ICONCSW = 1;
      m.CALCONC_PAR(kISTL, kI2TLFLG);
      ICONCSW = -1;
    }
  }
  pass::totals_and_checks(true);
  water_quality_transports();
  pass::buoyancy(true);
  if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T4();
  frame::corner_depths(false);
  if (IHDIFF > 0) m.CALHDIFF();
  // The generalized-vertical driver does not time its bed stress block.
  if (gvc()) {
    bottom_stress_and_boundary_values();
  } else {
    SectionTimer t;
    bottom_stress_and_boundary_values();
    t.add_to(TTBXY, &WTTBXY);
  }
  pass::turbulence_transport(false, gvc(), kISTL, kI2TLFLG);
  pass::step_outputs(false, gvc());
}

void run(bool generalized_layers) {
  const auto checks = [] {
    check_controls();
    check_selected_members();
  };
  const auto steps = [] {
    while (N < NSTEPS) {
      advance_clock();
      one_pass();
    }
  };
  pass::run(generalized_layers, kISTL, false, checks, first_step_setup, steps);
}

}  // namespace

void HDMT2T() { run(false); }
void HDMT2TGVC() { run(true); }

}  // namespace tamo

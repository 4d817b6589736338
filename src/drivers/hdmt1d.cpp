// The driver of the one-dimensional channel network: the set-up of the
// section geometry and stresses, the step loop of single two-level steps of
// DT (ISTL = 2, WTL1 = 1, WTL2 = 0), the output schedule of each step and
// the end of the run.
//
// With the budget on, every step opens its period when one begins, adds the
// open-boundary and source fluxes after the transport and closes among the
// outputs, as the three-level driver does in its regular passes.
//
// Once per step, where the three-level driver does in its leapfrog pass,
// the driver renews the wind stress (after the layer shift), the previous
// buoyancy, the horizontal viscosity (after the corner depths) and the
// previous bottom stress with the turbulence boundary levels (before the
// bottom stress), so that a wind series and the diffusion of the viscosity
// reach the channel.
//
// Fields written by the driver itself: HPCOR, HSTATCOR, UATV, VATU, U1ATV,
// V1ATU, TAUSX1, TAUSY1, BSTRX, BSTRY, BSTRX1, BSTRY1, QQ, QQ1, QQ2 at the
// bed and the surface, the one-layer flows and velocities UHDY, VHDX, U,
// V, W, BUOY1, the water-quality transports UHDYWQ, VHDXWQ, UWQ, VWQ of
// layer 1, HPWQ, HPWQ1 and the depth sums UHDY2E, VHDX2E, and the clock
// N, TIMESEC, TIMEDAY, ISTL, WTL1, WTL2.
#include <string>

#include "analysis/analysis.hpp"
#include "drivers/drivers.hpp"
#include "drivers/frame.hpp"
#include "drivers/members.hpp"
#include "drivers/pass_pieces.hpp"
#include "external/channel.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/section_timers.hpp"
#include "state/series.hpp"
#include "transport/transport.hpp"
#include "waterquality/wqspan.hpp"

namespace tamo {

namespace {

// The flag of CALTAUB, CALUVW and the transport step: a two-level step.
constexpr int kI2TLFLG = 1;

// The members the switches select, in the order the run would first call
// them, so that a run that cannot be completed stops before its first step.
void check_selected_members() {
  // The channel momentum forms no shear forcing: the layer solve of a
  // multi-layer channel would read forcing left from elsewhere, so such a
  // run is undefined.
  if (KC > 1)
    fatal(" IMOMOPT = 10 (CARD 5 ITEM 1) WITH KC = " + std::to_string(KC) +
              " (CARD 901 ITEM 1): THE CHANNEL NETWORK RUNS ON ONE LAYER; ITS MOMENTUM FORMS NO SHEAR FORCING FOR THE LAYERS",
          {6, 7, 8});
  pass::check_setup_members();
  if (NSTEPS <= 0) return;
  TAMO_REQUIRE(CALEXP1D);
  pass::check_series_members();
  TAMO_REQUIRE(CALPUV1D);
  TAMO_REQUIRE(CALUVW);
  TAMO_REQUIRE(CALCONC);
  require_sediment_step();
  if (TRANSW(8) > 0) TAMO_REQUIRE(WQ3D);
  if (TRANSW(4) > 0) TAMO_REQUIRE(CALSFT);
  if (I2TLMODE > 0 && IBALSW > 0) TAMO_REQUIRE(BAL2T1);
  if (IBUDGET > 0) TAMO_REQUIRE(BUDGET1);
  if (I2TLMODE > 0 && IBALSW > 0) TAMO_REQUIRE(BAL2T4);
  pass::check_output_members(true);
  if (IBUDGET > 0) TAMO_REQUIRE(BUDGET5);
  if (I2TLMODE > 0 && IBALSW > 0) TAMO_REQUIRE(BAL2T5);
}

// Transport measures of the channel cells (wqspan.hpp): the flow sections
// with which the step began in HPWQ1 and those it ends with in HPWQ (at
// set-up both the present one). The continuity of the water-quality
// preparation renews HPWQ of the cells with a free surface from the same
// face flows and sources as the area continuity of the solve, so a
// concentration carried by the flow stays within the values it came from.
void channel_transport_measures(bool setup) {
  for (int L = 2; L <= LA; ++L) {
    if (!wq_section_measure(L)) continue;
    const bool along_i = LCTYPE(L) == 6;
    HPWQ(L) = along_i ? ACHX(L) : ACHY(L);
    HPWQ1(L) = setup ? HPWQ(L) : along_i ? ACHX1(L) : ACHY1(L);
  }
}

void first_step_setup(int istl) {
  frame::corner_depths(true, true);
  CALAREA(1);
  CALAREA(2);
  channel_transport_measures(true);
  pass::stresses_at_setup(istl, kI2TLFLG);
  frame::turbulence_boundary_three_level(true);
  frame::turbulence_boundary_three_level(false);
}

// One-layer flows and velocities: the depth-integrated flow of each face
// over its flow area (0 through a face without area).
void channel_velocities() {
  for (int L = 2; L <= LA; ++L) {
    UHDY(L, 1) = UHDYE(L);
    VHDX(L, 1) = VHDXE(L);
    U(L, 1) = ACHU(L) > 0.0f ? UHDYE(L) / ACHU(L) : 0.0f;
    V(L, 1) = ACHV(L) > 0.0f ? VHDXE(L) / ACHV(L) : 0.0f;
    W(L, 1) = 0.0f;
  }
}

// The transports of the water-quality and behaving-tracer steps of each
// step of DT: the one-layer face flows and velocities averaged over the
// step (the flows of the area continuity of the solve), which are also the
// depth sums UHDY2E, VHDX2E that the next solve's level shift refills; the
// transport measures of the channel cells; then the measure by continuity
// over the step and the steps themselves, as the three-level driver makes
// them.
void water_quality_transports() {
  if (TRANSW(4) <= 0 && TRANSW(8) <= 0) return;
  for (int L = 2; L <= LA; ++L) {
    UHDYWQ(L, 1) = 0.5f * (UHDY(L, 1) + UHDY1(L, 1));
    VHDXWQ(L, 1) = 0.5f * (VHDX(L, 1) + VHDX1(L, 1));
    UWQ(L, 1) = 0.5f * (U(L, 1) + U1(L, 1));
    VWQ(L, 1) = 0.5f * (V(L, 1) + V1(L, 1));
    UHDY2E(L) = UHDYWQ(L, 1);
    VHDX2E(L) = VHDXWQ(L, 1);
  }
  channel_transport_measures(false);
  pass::water_quality_depths_and_steps();
}

// The wind stress of the step: the previous one kept, the wind routine run.
void renew_wind_stress() {
  for (int L = 2; L <= LA; ++L) {
    TAUSX1(L) = TAUSX(L);
    TAUSY1(L) = TAUSY(L);
  }
  members().CALTSWIND();
}

// The bottom stress and the bed and surface turbulence move back one level.
void shift_stress_and_turbulence() {
  for (int L = 2; L <= LA; ++L) {
    BSTRX1(L) = BSTRX(L);
    BSTRY1(L) = BSTRY(L);
    for (int K : {0, KC}) {
      QQ2(L, K) = 2.0f * QQ1(L, K);
      QQ1(L, K) = QQ(L, K);
    }
  }
}

void one_step() {
  DriverMembers& m = members();
  TIMESEC = static_cast<double>(TUNIT) * TSTART + static_cast<double>(DT) * N;
  TIMEDAY = static_cast<float>(TIMESEC / 86400.0);
  pass::log_period_and_ramps(1);
  if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T1();
  if (IBUDGET > 0) m.BUDGET1();
  {
    SectionTimer t;
    m.CALEXP1D(ISTL);
    t.add_to(TCEXP, &WTCEXP);
  }
  m.CSERTUPD(ISTL);
  m.CALQSRC(ISTL);
  if (PSERT.allocated()) PSERT(0) = 0.0f;
  if (NPSER > 0) m.CALPRSER(ISTL);
  {
    SectionTimer t;
    m.CALPUV1D(ISTL);
    t.add_to(TPUV, &WTPUV);
  }
  pass::log_line_and_solver_extremes();
  pass::shift_layer_levels(false);
  renew_wind_stress();
  {
    SectionTimer t;
    channel_velocities();
    m.CALUVW(ISTL, kI2TLFLG);
    t.add_to(TUVW, &WTUVW);
  }
  m.CALCONC(ISTL, kI2TLFLG);
  // The budget's open-boundary and source fluxes of this step of DT, on
  // the step's mean face flows and the concentrations it started from.
  if (IBUDGET > 0) {
    BUDGET2();
    BUDGET3();
  }
  pass::totals_and_checks(true);
  water_quality_transports();
  pass::buoyancy(true);
  if (I2TLMODE > 0 && IBALSW > 0) m.BAL2T4();
  frame::corner_depths(false, true);
  if (IHDIFF > 0) m.CALHDIFF();
  shift_stress_and_turbulence();
  m.CALTAUB(ISTL, kI2TLFLG);
  frame::bottom_stress_new();
  frame::turbulence_boundary_three_level(false);
  pass::channel_step_outputs();
}

}  // namespace

void HDMT1D() {
  SectionTimer whole;
  check_dispersion_step();
  check_selected_members();
  pass::reset_extremes();
  ISTL = 2;
  first_step_setup(ISTL);
  pass::start_clock(2);
  for (N = 1; N <= NSTEPS; ++N) one_step();
  if (NSTEPS > 0) N = NSTEPS;
  pass::channel_end_of_run(whole);
}

}  // namespace tamo

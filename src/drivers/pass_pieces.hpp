// Pieces of a pass that every sigma driver runs the same way between its
// members' calls: the entry check of a selected member, the surface-stress
// update and its correction of the shear equation, the layer level shift,
// the series and sources, the layer velocities, the one-layer velocities,
// the closure members, the checks after the transport, the buoyancy, the
// per-pass log line, the log period and ramps, the output schedule of a
// step, the end of the run and the frame of a whole run. Cells L = 2..LA.
#pragma once

#include "drivers/frame.hpp"
#include "drivers/members.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/section_timers.hpp"

namespace tamo::pass {

// Stops with the not-built message when the routine selected is still a stub
// (a test double in the table is never one).
template <class F>
void require(F current, F real, const char* name) {
  if (current == real && is_not_built(name)) not_built(name);
}

#define TAMO_REQUIRE(NAME) ::tamo::pass::require(members().NAME, real_members().NAME, #NAME)

// Whether a next-step output switched on can come due within the run.
inline bool can_come_due(int next_step) { return next_step <= NSTEPS; }

// The entry checks every sigma driver shares: the members of the first
// step's set-up; the series, sources and assimilation of a pass; the output writers of a step
// and of the end of the run that the switches select (three_level: the
// schedule of the three-level drivers, without the budget series, tidal
// amplitude sums, bed files and bed snapshots, "DRYLOSS.OUT" or the food
// chain at the end).
// With gvc the outputs of the two-level generalized-vertical driver: the
// profiles in place of the volume-elevation line, no tidal amplitude sums,
// the three-dimensional dump and the third console layout.
void check_setup_members();
void check_series_members();
void check_output_members(bool three_level, bool gvc = false);

// The closure members selected with more than one layer: option 1 in its
// older (CLASSOPT(0) = 0) or newer (> 0) form, the newer one in its
// generalized-vertical form with gvc, and option 2; for the vertical
// mixing, and for the turbulence transport of the three-level
// (three_level) or the two-level drivers.
void check_mixing_members(bool gvc);
void check_turbulence_members(bool three_level, bool gvc);

// The stresses of the first step: waves, bottom drag and horizontal
// viscosity, the wind and bottom stresses of the previous level (the wind
// at N = -1) and of the new one (N = 0).
void stresses_at_setup(int istl, int i2tlflg);

// Keeps the surface stress of the previous call, calls the wind routine and
// removes the surface stress from the shear equation of the top interior
// interface.
void update_surface_stress();

// The change of the surface stress over the pass, added to the
// depth-integrated explicit forcing when the stress is updated before the
// external solve.
void correct_explicit_forcing();

// The new level of the layer velocities and flows becomes the previous one
// (W1, V1, U1, VHDX1, UHDY1); with two_back the previous one first becomes
// the level two back (W2, V2, U2, VHDX2, UHDY2), per cell in that order.
void shift_layer_levels(bool two_back);

// The same shift for a two-level pass, whose velocity member rewrites
// every layer of the new level before anything reads it: the levels
// exchange their storage instead of copying, and only the layers read
// before that rewrite, the bottom layer of U and V (bottom friction) and,
// under the ice drag, the surface layer, take the new level's values
// again. On generalized
// layers the bottom layer is each face's bottom active layer, and W takes
// again the interfaces the velocity member keeps (below each cell's bottom
// active layer, and the surface).
void swap_layer_levels();

// The same three-level shift for a leapfrog pass (shift_layer_levels with
// two_back): the levels pass their storage round, the new level taking
// that of the level two back, and only the surface layer of U and V
// under the ice drag and the interfaces of W that the velocity member keeps
// on generalized layers take the new level's values before that member
// rewrites it: the leapfrog friction reads the previous level alone.
// Every value outside the water cells and layers stays with its field.
void rotate_layer_levels();

// One-layer runs: the layer flows and velocities from the depth-integrated
// flows of the solve.
void one_layer_velocities();

// Whether the pass assimilates surface levels or velocities.
bool assimilating();

// The concentration, vegetation and pressure series, the volume sources
// and the first half of the assimilation of a pass of time level istl.
void series_and_sources(int istl);

// The layer velocities of the pass (CALUVWGVC with gvc, else CALUVW, the
// one-layer flows first with one layer), timed into TUVW, then the second
// half of the assimilation.
void layer_velocities(bool gvc, int istl, int i2tlflg);

// After the transport: the sediment class totals, the extremes check
// (check_extremes) and the stop on a non-finite field.
void totals_and_checks(bool dye_to_log);

// The closure members of the pass, each only with more than one layer and
// timed into its total: the vertical mixing (TAVB) and the turbulence
// transport (TQQQ) of option 1 in its older (CLASSOPT(0) = 0) or newer
// (> 0) form, the newer one in its generalized-vertical form with gvc, or
// of option 2. The vertical mixing takes the background member when no
// closure runs (ITURBOPT neither 1 nor 2, or option 1 with a negative
// CLASSOPT(0)); the turbulence transport is that of the three-level
// (three_level) or the two-level drivers, the closure-2 one also told the
// driver's flag i2tlflg (1 from the two-level drivers, 0 from the
// three-level ones).
void vertical_mixing(bool gvc, int istl);
void turbulence_transport(bool three_level, bool gvc, int istl, int i2tlflg);

// Forgets the places of the extremes of an earlier run.
void reset_extremes();
// Salinity, dye and behaving tracer (IEXTREM 1) or temperature (2) extremes
// to the console; the dye lines also to "TAMOLOG.OUT" when dye_to_log.
void check_extremes(bool dye_to_log);

// The transports of the water-quality step as the two-level drivers and the
// three-level driver on generalized vertical layers form them over a span
// (s): the depth of the new level, no transport through the bed, the
// two-back layer flows, velocities and vertical transports as they stand;
// on generalized layers with IGVCDIAG = 3 the surface residual of their
// continuity to "DIV3GVC.OUT" (UHDY2E, VHDX2E holding the stretched depth
// sums); the two-grid exchange; then the water-quality and behaving-tracer
// steps, and HPWQ1 = HPWQ.
void two_back_water_quality_transports(float span);

// The transports of the water-quality step of an even three-level step over
// its two base steps (on generalized vertical layers, by the frame's grid
// flag, the two-back form above over DT2, from the depth two levels back):
// the means of the one-back and two-back layer flows and
// velocities, the vertical transport from their continuity (interfaces
// 1..KS), the depth by continuity from the previous water-quality depth
// (open-boundary cells keep the mean depth), the two-grid exchange; then the
// water-quality and behaving-tracer steps. UHDY2E, VHDX2E hold the depth
// sums of the means meanwhile.
void three_level_water_quality_transports();
// The second half of those transports, on the means and depth sums already
// in UHDYWQ, VHDXWQ, UHDY2E, VHDX2E: the vertical transport, the depth by
// continuity over the water-quality span (DT2 on three time levels, DT in
// the channel network) from HPWQ1 (open-boundary cells keep HPWQ), the
// two-grid exchange, the water-quality and behaving-tracer steps, then
// HPWQ1 = HPWQ.
void water_quality_depths_and_steps();

// The buoyancy of the new level (CALBUOY, or 0 without a buoyancy scale);
// with copy_previous the present buoyancy first becomes BUOY1.
void buoyancy(bool copy_previous);

// The per-pass log line of "TAMOLOG.OUT" and the solver extremes of the run.
void log_line_and_solver_extremes();

// The log period (the run log restarted every NLOGPER steps, the counter
// advancing by inc) and the start-up ramps RAMPFAC and GBUOYNOW of step N.
void reset_log_period();
// The clock at the start of the steps: model time from TSTART, step 0 on
// the time log, weights 1 and 0, the first pass of time level istl, one
// step per pass and the log period restarted.
void start_clock(int istl);
void log_period_and_ramps(int inc);

// The outputs of the step after its last pass, in their fixed order.
void step_outputs(bool three_level, bool gvc = false);
// The same for the channel network: triggers on equality, counters
// restarting at 1, no tidal sums, toxic totals or bed files.
void channel_step_outputs();

// The end of the run: timing, run summary, restarts, final harmonic
// analysis, "CFLMAX.OUT" (and for the two-level drivers "DRYLOSS.OUT", the
// food chain and the balance report).
void end_of_run(SectionTimer& whole, bool three_level);
// A whole run of a sigma driver on the grid given (frame's grid flag set
// for the run, cleared after it), timed: checks() at entry, the extremes
// forgotten, setup() of the first step, the clock from time level istl,
// steps(), the end of the run.
template <class Checks, class Setup, class Steps>
void run(bool gvc, int istl, bool three_level, Checks checks, Setup setup, Steps steps) {
  frame::set_generalized_layers(gvc);
  SectionTimer whole;
  checks();
  reset_extremes();
  setup();
  start_clock(istl);
  steps();
  end_of_run(whole, three_level);
  frame::set_generalized_layers(false);
}
// The end of a channel-network run: no "CFLMAX.OUT" and nothing after the
// restarts and the final harmonic analysis.
void channel_end_of_run(SectionTimer& whole);

}  // namespace tamo::pass

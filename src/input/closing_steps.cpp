// Steps of the reader after the last card of "TAMO.INP".
#include <algorithm>
#include <string>
#include <vector>

#include "input/inread.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"

namespace tamo {

namespace {

// With wetting and drying on, the wet/dry change log "WETDRYCHG.OUT" is
// started afresh with its head line: the start time of the run in days and
// the two wet-cell counters as they stand after the input. The two-level
// wet/dry solvers append to it during the run.
void start_wetdry_change_log() {
  if (IWETDRY <= 0) return;
  const int unit = io::free_unit();
  io::open(unit, "WETDRYCHG.OUT");
  io::close(unit, io::CloseMode::Delete);
  io::OpenOptions append;
  append.position = io::FilePosition::Append;
  io::open(unit, "WETDRYCHG.OUT", append);
  const float start_days = TUNIT * TSTART / 86400.0f;
  io::fwrite(unit, "(F12.4,2I8)", {start_days, LWETCNT, LWETCNT1});
  io::close(unit);
}

// A run whose free surface a sigma-layer solve moves must name one of the
// solvers that solve prepares: the conjugate gradient (9), the same on the
// diagonally scaled system (99) or, in the plain two-level solve, red-black
// relaxation (9999); the wet/dry and channel-link solves of both drivers
// form their system for the conjugate gradient (9) alone, and so do their
// twins on generalized vertical layers; the plain two-level
// generalized-vertical solve prepares 9 and 99, and so does the plain
// three-level one as its sigma twin. With another option the surface would
// not be solved. One row per solve: which runs reach it, what it accepts.
void check_surface_solver() {
  const bool sigma = IRESTRAN == 0 && I1DCHAN == 0 && IGVC == 0;
  const bool plain = sigma && IMDCHAN == 0 && IWETDRY == 0;
  const bool gvc2 = IRESTRAN == 0 && I1DCHAN == 0 && IGVC == 1 && I2TLMODE > 0;
  const bool gvc3 = IRESTRAN == 0 && I1DCHAN == 0 && IGVC == 1 && I2TLMODE == 0;
  struct Row {
    bool selected;
    std::vector<int> accepted;
    const char* takes;
  };
  const Row rows[] = {
      {plain && I2TLMODE > 0, {9, 99, 9999}, "THE TWO-TIME-LEVEL SIGMA SOLVE TAKES 9, 99 OR 9999"},
      {plain && I2TLMODE == 0, {9, 99}, "THE THREE-TIME-LEVEL SIGMA SOLVE TAKES 9 OR 99"},
      {sigma && I2TLMODE > 0 && (IMDCHAN > 0 || IWETDRY > 0), {9},
       "THE TWO-TIME-LEVEL WET/DRY AND CHANNEL-LINK SOLVE TAKES 9"},
      {((sigma && I2TLMODE == 0) || gvc3) && (IMDCHAN > 0 || IWETDRY > 0), {9},
       "THE THREE-TIME-LEVEL WET/DRY AND CHANNEL-LINK SOLVE TAKES 9"},
      {gvc2 && IWETDRY == 0, {9, 99}, "THE TWO-TIME-LEVEL GENERALIZED-VERTICAL SOLVE TAKES 9 OR 99"},
      {gvc2 && IWETDRY > 0, {9}, "THE TWO-TIME-LEVEL WET/DRY AND CHANNEL-LINK SOLVE TAKES 9"},
      {gvc3 && IMDCHAN == 0 && IWETDRY == 0, {9, 99},
       "THE THREE-TIME-LEVEL GENERALIZED-VERTICAL SOLVE TAKES 9 OR 99"},
  };
  for (const Row& r : rows) {
    if (!r.selected) continue;
    if (std::find(r.accepted.begin(), r.accepted.end(), ISOLVER) != r.accepted.end()) return;
    fatal(" ISOLVER (ITEM 4 OF CARD 3) IS " + std::to_string(ISOLVER) + ": " + r.takes, {6, 8, 7});
  }
}

// A sigma run, or a three-level run on generalized vertical layers, moves
// its surface with the plain solve (IMDCHAN and IWETDRY both 0) or the
// wet/dry and channel-link solve (either positive); any other pair selects
// none, and the surface would stand still through a run that reports
// success. The two-level generalized-vertical driver has no channel links:
// a negative IWETDRY selects none there.
void check_surface_solve_selected() {
  const bool sigma = IRESTRAN == 0 && I1DCHAN == 0 && (IGVC == 0 || (IGVC == 1 && I2TLMODE == 0));
  const bool gvc2 = IRESTRAN == 0 && I1DCHAN == 0 && IGVC == 1 && I2TLMODE > 0;
  if (!sigma && !gvc2) return;
  if (gvc2 ? IWETDRY >= 0 : IMDCHAN > 0 || IWETDRY > 0 || (IMDCHAN == 0 && IWETDRY == 0)) return;
  fatal(" NO FREE-SURFACE SOLVE IS SELECTED: IWETDRY = " + std::to_string(IWETDRY) +
            " (CARD 5 ITEM 5, -1 WHEN IWDALT = 1 AT ITEM 7), IMDCHAN = " +
            std::to_string(IMDCHAN) + " (CARD 14 ITEM 5)",
        {6, 8, 7});
}

// Generalized vertical layers: the turbulence transport renews the length
// scale only for the closure variants 1 and 2, has no wave source on two
// time levels, the
// alternative advection schemes 4 and 5 know no stretched layers (their
// cells would lose mass), and the behaving tracer has no form on them.
void check_generalized_layers() {
  if (IGVC != 1) return;
  // The half-implicit momentum forcing has no form on stretched layers: the
  // surface solve would take stale explicit forcing.
  if (I2TLMODE == 2)
    fatal(" I2TLMODE = 2 (CARD 1 ITEM 4): THE IMPLICIT MOMENTUM FORM HAS NO GENERALIZED-VERTICAL MEMBER", {6, 8, 7});
  const bool closure1 = KC > 1 && ITURBOPT == 1;
  if (closure1 && CLASSOPT(0) >= 3)
    fatal(" CLASSOPT(0) (CARD 12.1 ITEM 1) IS " + std::to_string(CLASSOPT(0)) +
              ": THE GENERALIZED-VERTICAL TURBULENCE TRANSPORT TAKES 1 OR 2",
          {6, 8, 7});
  if (closure1 && IWAVEOPT >= 2 && I2TLMODE > 0)
    fatal(" IWAVEOPT (CARD 14 ITEM 6) IS " + std::to_string(IWAVEOPT) +
              ": NO WAVE SOURCE OF TURBULENCE IN THE TWO-TIME-LEVEL DRIVER ON GENERALIZED VERTICAL LAYERS",
          {6, 8, 7});
  for (int c = 1; c <= 8; ++c)
    if (TRANSW(c) > 0 && (ADVOPT(c) == 4 || ADVOPT(c) == 5))
      fatal(" ADVOPT (CARD 6 ITEM 3) OF CLASS " + std::to_string(c) + " IS " + std::to_string(ADVOPT(c)) +
                ": THE ADVECTION SCHEMES 4 AND 5 DO NOT RUN ON GENERALIZED VERTICAL LAYERS",
            {6, 8, 7});
  if (TRANSW(4) > 0)
    fatal(" TRANSW(4) (CARD 6) IS " + std::to_string(TRANSW(4)) +
              " WITH IGVC = 1 (ITEM 3 OF CARD 1): THE BEHAVING TRACER HAS NO GENERALIZED-VERTICAL-LAYER FORM",
          {6, 8, 7});
}

// The repairing negative-depth check sets a negative depth to the drying
// depth and divides by it.
void check_repair_depth() {
  if (INEGDCHK <= 0 || IMODEV2 != 1 || HDRYTH > 0.0f) return;
  fatal(io::fstring("(A,1PE12.4,A)",
                    {" HDRYTH (ITEM 10 OF CARD 11) IS", HDRYTH,
                     ": THE REPAIRING NEGATIVE-DEPTH CHECK (IMODEV2 = 1) NEEDS A POSITIVE DEPTH"}),
        {6, 8, 7});
}

// The analyses whose tables take one base step per call need a fixed step:
// under dynamic stepping every call stands for NSTEPINC base steps. The
// residual particles move DT per call over NSTEPREF + 1 calls and divide by
// TREFPER, so they need the base step itself as well (NDTMULT = 1). The
// water-quality kinetics step by a fixed IWQDT base steps.
void check_fixed_time_step() {
  struct Row {
    bool selected;
    bool base_step;  // needs NDTMULT = 1 too
    std::string what;
  };
  const Row rows[] = {
      {IDISP == 2 || IDISP == 3, false, " IDISP = " + std::to_string(IDISP) + " ON CARD 5"},
      {ILRPD > 0, true, " ILRPD = " + std::to_string(ILRPD) + " ON CARD 67"},
      // The kinetic step of water quality is fixed at IWQDT base steps.
      {TRANSW(8) > 0, false, " TRANSW(8) = " + std::to_string(TRANSW(8)) + " ON CARD 6"},
  };
  for (const Row& r : rows) {
    if (!r.selected) continue;
    if (r.base_step && (NDTMULT != 1 || IDTDYN != 0))
      fatal(r.what + " NEEDS NDTMULT = 1 ON CARD 7 AND A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)", {6, 8, 7});
    if (IDTDYN != 0) fatal(r.what + " NEEDS A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)", {6, 8, 7});
  }
}

// The dispersion analysis fits the period means of depth, velocity and
// salinity; with the residual averaging off (IRESAVG = 2) they are never
// accumulated and every coefficient would come out 0. The time loops of the
// model run it; the transport-only mode runs no analysis.
void check_dispersion_averaging() {
  if (IRESTRAN != 0 || (IDISP != 2 && IDISP != 3) || IRESAVG != 2) return;
  fatal(" IDISP (CARD 5 ITEM 3) IS " + std::to_string(IDISP) +
            ": THE DISPERSION ANALYSIS NEEDS THE PERIOD MEANS, IRESAVG (CARD 4 ITEM 2) MUST BE 0 OR 1, NOT 2",
        {6, 8, 7});
}

// The channel network steps by the base step DT: under dynamic stepping
// its members would step by a DTDYN that it never sets.
void check_channel_step() {
  if (I1DCHAN <= 0 || IDTDYN == 0) return;
  fatal(io::fstring("(A,1PE12.4,A)", {" DTDYNFAC (ITEM 9 OF CARD 8) IS", DTDYNFAC,
                                      ": THE CHANNEL NETWORK (IMOMOPT = 10) STEPS BY DT"}),
        {6, 8, 7});
}

}  // namespace

// The turbulence closures divide by QQ, by the length scale and by the
// closure constant B1 at every interface: with more than one layer and
// closure 1 (its turbulence transport on) or closure 2 switched on, the
// floors of QQ and of the length scale and the constant B1 must be
// positive.
void check_turbulence_constants() {
  if (KC <= 1) return;
  if (!(ITURBOPT == 1 && CLASSOPT(0) >= 0) && ITURBOPT != 2) return;
  struct Entry {
    const char* name;
    int item;
    float value;
  };
  const Entry entries[] = {{"QQMIN", 10, QQMIN}, {"TLENMIN", 12, TLENMIN}, {"CTE2", 2, CTE2}};
  for (const Entry& e : entries)
    if (!(e.value > 0.0f)) {
      const std::string what = std::string(" OF TAMO.INP MUST BE POSITIVE FOR THE TURBULENCE CLOSURE, ") + e.name + " =";
      fatal(io::fstring("(A,I3,A,E12.4)", {" CARD 13 ITEM", e.item, what, e.value}), {6, 8, 7});
    }
}

// The momentum of a withdrawal-return jet is divided by the width of its
// opening: an end that puts its momentum on a face (code 1 to 4) needs a
// positive width.
void check_jet_widths() {
  for (int n = 1; n <= NQWR; ++n) {
    const struct {
      int code;
      float width;
    } ends[] = {{IWRMOMU(n), WRMOMFU(n)}, {IWRMOMD(n), WRMOMFD(n)}};
    for (const auto& e : ends) {
      if (e.code < 1 || e.code > 4 || e.width > 0.0f) continue;
      std::string v = io::fstring("(1PE11.3)", {e.width});
      v.erase(0, v.find_first_not_of(' '));
      fatal(" WITHDRAWAL-RETURN PAIR " + std::to_string(n) + " OF CARD 33 HAS THE JET WIDTH " + v +
                " (ITEM 11 OR 12): IT MUST BE POSITIVE",
            {6, 8, 7});
    }
  }
}

// Checks that follow the cards, made before the final copy of the file.
// Then the wet/dry change log gets its head. (The divisors of the output
// triggers are checked where the triggers are derived, with the run
// constants.)
void finish_control_cards() {
  check_turbulence_constants();
  check_surface_solve_selected();
  check_surface_solver();
  check_generalized_layers();
  check_jet_widths();
  check_repair_depth();
  check_fixed_time_step();
  check_dispersion_averaging();
  check_channel_step();
  start_wetdry_change_log();
}

}  // namespace tamo

// The check of the state after the transport of a step: a depth, bed
// elevation, bed-layer thickness or transported concentration that is not
// a finite number ends the run with the crash dump and a message naming the
// field, the step and the place, so that a broken value never reaches the
// run's files under a normal end.
#include "state/finite_state.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fformat.hpp"
#include "platform/finite.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace tamo {

namespace {

// The report to the console and the run log, the crash dump and the stop.
[[noreturn]] void non_finite_stop(const std::string& what, NonFinitePlace at, bool layered) {
  const std::string msg =
      layered ? io::fstring("(A,I10,4I6)", {" NON-FINITE " + what + " AT N,L,I,J,K = ", N, at.L, IL(at.L), JL(at.L), at.K})
              : io::fstring("(A,I10,3I6)", {" NON-FINITE " + what + " AT N,L,I,J = ", N, at.L, IL(at.L), JL(at.L)});
  for (int u : {6, 8})
    if (io::Unit* p = io::find(u)) p->write_line(msg);
  crash_dump();
  stop_run(1, msg);
}

// The first active bed layer 1..KBT(L) of a cell, cell by cell, whose
// thickness is not finite (the layers above the top one are not looked at).
NonFinitePlace first_non_finite_bed_layer() {
  if (!first_non_finite(HBED, 2, LA, 1, std::min(KB, HBED.ubound(2)))) return {};
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KBT(L); ++K)
      if (!std::isfinite(HBED(L, K))) return {L, K, 0};
  return {};
}

}  // namespace

void check_finite_state() {
  if (NonFinitePlace at = first_non_finite(HP, 2, LA)) non_finite_stop("DEPTH HP", at, false);
  if (NonFinitePlace at = first_non_finite(BELV, 2, LA)) non_finite_stop("BED ELEVATION BELV", at, false);
  if (HBED.allocated() && KBT.allocated() && KB >= 1)
    if (NonFinitePlace at = first_non_finite_bed_layer()) non_finite_stop("BED LAYER THICKNESS HBED", at, true);
  struct Field {
    int cls;
    const RArr2& f;
    const char* name;
  };
  for (const Field& c : {Field{1, SAL, "SALINITY SAL"}, Field{2, TEM, "TEMPERATURE TEM"}, Field{3, DYE, "DYE"},
                         Field{4, SFL, "TRACER SFL"}})
    if (TRANSW(c.cls) > 0 && c.f.allocated())
      if (NonFinitePlace at = first_non_finite(c.f, 2, LA, 1, KC)) non_finite_stop(c.name, at, true);
  struct Classes {
    int cls, count;
    const RArr3& f;
    const char* name;
  };
  for (const Classes& c : {Classes{5, NTOX, TOX, "TOXIC TOX"}, Classes{6, NSED, SED, "COHESIVE SEDIMENT SED"},
                           Classes{7, NSND, SND, "SAND SND"}})
    if (TRANSW(c.cls) > 0 && c.count >= 1 && c.f.allocated())
      if (NonFinitePlace at = first_non_finite(c.f, 2, LA, 1, KC, 1, c.count))
        non_finite_stop(std::string(c.name) + " " + std::to_string(at.M), at, true);
}

}  // namespace tamo

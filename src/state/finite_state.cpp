// The check of the state after the transport of a step: a depth, bed
// elevation, bed-layer thickness or transported concentration that is not
// a finite number ends the run with the crash dump and a message naming the
// field, the step and the place, so that a broken value never reaches the
// run's files under a normal end.
#include "state/finite_state.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cells.hpp"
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
#include "state/run_threads.hpp"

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
// thickness is not finite (the layers above the top one are not looked at),
// searched for only where the layers 1..kbed hold a bad value.
NonFinitePlace first_non_finite_bed_layer(int kbed) {
  if (!first_non_finite(HBED, 2, LA, 1, kbed)) return {};
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KBT(L); ++K)
      if (!std::isfinite(HBED(L, K))) return {L, K, 0};
  return {};
}

// The transported fields the check looks at, in its order: those of one
// value a layer, then those of classes (count members each), and the bed
// layers 1..kbed of HBED that may hold a cell's active layers (0 when the
// bed is not checked).
struct CheckedFields {
  struct Layered {
    const RArr2* f;
    const char* name;
  };
  struct Classes {
    const RArr3* f;
    int count;
    const char* name;
  };
  Layered layered[4];
  Classes classes[3];
  int nlayered = 0, nclasses = 0, kbed = 0;
};

CheckedFields checked_fields() {
  CheckedFields c;
  if (HBED.allocated() && KBT.allocated() && KB >= 1) c.kbed = std::min(KB, HBED.ubound(2));
  struct Layered {
    int cls;
    const RArr2& f;
    const char* name;
  };
  for (const Layered& l : {Layered{1, SAL, "SALINITY SAL"}, Layered{2, TEM, "TEMPERATURE TEM"},
                           Layered{3, DYE, "DYE"}, Layered{4, SFL, "TRACER SFL"}})
    if (TRANSW(l.cls) > 0 && l.f.allocated()) c.layered[c.nlayered++] = {&l.f, l.name};
  struct Classes {
    int cls, count;
    const RArr3& f;
    const char* name;
  };
  for (const Classes& m : {Classes{5, NTOX, TOX, "TOXIC TOX"}, Classes{6, NSED, SED, "COHESIVE SEDIMENT SED"},
                           Classes{7, NSND, SND, "SAND SND"}})
    if (TRANSW(m.cls) > 0 && m.count >= 1 && m.f.allocated()) c.classes[c.nclasses++] = {&m.f, m.count, m.name};
  return c;
}

// Whether any of the n values from p is not finite, in one branch-free sweep.
inline bool any_not_finite(const float* p, int n) {
  std::uint32_t bad = 0;
  for (int i = 0; i < n; ++i) bad |= static_cast<std::uint32_t>(not_finite_bits(p[i]));
  return bad != 0;
}

// Whether every value the check looks at is finite, swept by the team over
// blocks of cells, each thread through every field of its blocks. The sweep
// reads the bed over whole layers where the check reads a cell's active
// ones alone, so a clean sweep means a clean check; a sweep that finds a
// bad value leaves the check to search for the first one in its own order,
// so that the report names the same field and place on any number of
// threads.
bool finite_on_team(const CheckedFields& c) {
  const int kc = KC;
  const SweepBlocks blocks(2, LA, true);
  bool bad = false;
#pragma omp parallel for schedule(static) reduction(|| : bad)
  for (int b = 0; b < blocks.count; ++b) {
    const auto [l0, n] = blocks[b];
    bool found = any_not_finite(HP.ptr(l0), n) || any_not_finite(BELV.ptr(l0), n);
    for (int K = 1; K <= c.kbed && !found; ++K) found = any_not_finite(HBED.ptr(l0, K), n);
    for (int f = 0; f < c.nlayered && !found; ++f)
      for (int K = 1; K <= kc && !found; ++K) found = any_not_finite(c.layered[f].f->ptr(l0, K), n);
    for (int f = 0; f < c.nclasses && !found; ++f)
      for (int M = 1; M <= c.classes[f].count && !found; ++M)
        for (int K = 1; K <= kc && !found; ++K) found = any_not_finite(c.classes[f].f->ptr(l0, K, M), n);
    bad = bad || found;
  }
  return !bad;
}

// On generalized vertical layers the layers below a cell's bottom active
// layer hold no water: a bad value there (a zero times an infinity, or one
// that a column solve carries down through its zero couplings) tells less
// than the water above, so the report names the first value in an active
// layer, in the same order (member by member, layer by layer), from the
// member at found on, and found itself only when no active layer holds one.
// Only a run that stops searches.
template <class Value>
NonFinitePlace first_in_water(NonFinitePlace found, int members, Value value) {
  if (IGVC != 1 || !KGVCP.allocated()) return found;
  for (int M = std::max(found.M, 1); M <= members; ++M)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L)
        if (K >= KGVCP(L) && !std::isfinite(value(L, K, M))) return {L, K, found.M == 0 ? 0 : M};
  return found;
}

}  // namespace

void check_finite_state() {
  const CheckedFields c = checked_fields();
  // Where the layered members open their team, the team sweeps the state
  // first, and only a sweep that finds a bad value goes on to the search
  // for the first one.
  if (LA >= 2 && layered_team() && omp_get_max_threads() > 1 && finite_on_team(c)) return;
  if (NonFinitePlace at = first_non_finite(HP, 2, LA)) non_finite_stop("DEPTH HP", at, false);
  if (NonFinitePlace at = first_non_finite(BELV, 2, LA)) non_finite_stop("BED ELEVATION BELV", at, false);
  if (c.kbed > 0)
    if (NonFinitePlace at = first_non_finite_bed_layer(c.kbed)) non_finite_stop("BED LAYER THICKNESS HBED", at, true);
  for (int f = 0; f < c.nlayered; ++f)
    if (NonFinitePlace at = first_non_finite(*c.layered[f].f, 2, LA, 1, KC)) {
      const RArr2& a = *c.layered[f].f;
      non_finite_stop(c.layered[f].name, first_in_water(at, 1, [&a](int L, int K, int) { return a(L, K); }), true);
    }
  for (int f = 0; f < c.nclasses; ++f)
    if (NonFinitePlace at = first_non_finite(*c.classes[f].f, 2, LA, 1, KC, 1, c.classes[f].count)) {
      const RArr3& a = *c.classes[f].f;
      at = first_in_water(at, c.classes[f].count, [&a](int L, int K, int M) { return a(L, K, M); });
      non_finite_stop(std::string(c.classes[f].name) + " " + std::to_string(at.M), at, true);
    }
}

}  // namespace tamo

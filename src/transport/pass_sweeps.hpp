// The sweeps of an advection pass over blocks of consecutive cells, on the
// OpenMP team when the pass runs there: inside the one parallel region of
// a pass the team shares each sweep's blocks out and meets once at its
// end; outside one a sweep is a region of its own (or the serial loop).
// The rows of a layer are taken as raw runs of cells, so that the cell
// loops become vector code.
#pragma once

#include <omp.h>

#include "platform/cells.hpp"
#include "platform/farray.hpp"
#include "state/grid.hpp"
#include "transport/advection_scratch.hpp"

namespace tamo::advection {

// Whether the caller runs inside the one parallel region of a pass on the
// team (each thread of it calling every sweep of the pass in turn).
inline bool in_pass_region(bool team) { return team && omp_in_parallel(); }

// f(l0, l1) over the blocks of the cells 2..LA (cells l0 <= L < l1), on
// the team when it sweeps; each cell's values depend on fields the sweep
// does not write, so the blocks give the same bits however they fall.
// Within the region of a pass the team shares the blocks out and meets at
// the sweep's end, one barrier a sweep; otherwise the sweep is a region of
// its own.
template <class F>
void sweep(bool team, F&& f) {
  if (in_pass_region(team)) {
    const SweepBlocks blocks = SweepBlocks::on_team(2, LA, omp_get_num_threads());
#pragma omp for schedule(static)
    for (int b = 0; b < blocks.count; ++b) {
      const CellBlock c = blocks[b];
      f(c.l0, c.l0 + c.n);
    }
    return;
  }
  const SweepBlocks blocks(2, LA, team);
#pragma omp parallel for schedule(static) if (team)
  for (int b = 0; b < blocks.count; ++b) {
    const CellBlock c = blocks[b];
    f(c.l0, c.l0 + c.n);
  }
}

// f() on one thread of the pass's region (or on the caller outside one):
// the few rows and boundary cells between two sweeps. With Wait the team
// waits for it, as the next sweep reads what it writes; without, f touches
// nothing the next sweep reads or writes, and the barrier at that sweep's
// end sees it done.
template <bool Wait, class F>
void once(bool team, F&& f) {
  if (!in_pass_region(team)) {
    f();
  } else if constexpr (Wait) {
#pragma omp single
    f();
  } else {
#pragma omp single nowait
    f();
  }
}

// Runs of layer K of a scratch field and of a model field, from cell l.
inline float* row(const LayerView& v, int K, int l = 1) { return &v(l, K); }
inline const float* row(const RArr2& a, int K, int l = 1) { return a.ptr(l, K); }
inline float* row(RArr2& a, int K, int l = 1) { return a.ptr(l, K); }

}  // namespace tamo::advection

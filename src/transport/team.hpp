// Whether the cell loops of a transport pass run on the OpenMP team: only
// when the run has more than one thread and the pass enough cell-layers to
// pay for a fork and join (every loop is a stencil without sums, so the
// result is the same either way), and never inside a parallel region, where
// each job of the threaded step runs whole on its own thread.
#pragma once

#include <omp.h>

#include "platform/cells.hpp"
#include "state/grid.hpp"

namespace tamo {

inline bool transport_team() {
  return (LA - 1) * KC >= 2048 && omp_get_max_threads() > 1 && !omp_in_parallel();
}

// f(l0, n) for each block of the cells lo..hi (n cells from l0), on the
// team when team holds, under a static schedule: for copies of whole fields
// whose cells do not depend on one another.
template <class F>
void over_cell_blocks(int lo, int hi, bool team, F&& f) {
  const SweepBlocks blocks(lo, hi, team);
#pragma omp parallel for schedule(static) if (team)
  for (int b = 0; b < blocks.count; ++b) {
    const CellBlock c = blocks[b];
    f(c.l0, c.n);
  }
}

}  // namespace tamo

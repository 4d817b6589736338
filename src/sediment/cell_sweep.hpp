// The per-cell sweeps of the sediment and toxic step: f(lo, hi) over blocks
// of consecutive water cells 2..LA, on the threads in force when the grid
// has more than NPARCELLS water cells, with a static schedule. Each block
// writes only its own cells' entries, so the result does not depend on the
// number of threads.
#pragma once

#include "platform/cells.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"

namespace tamo::sediment {

template <class F>
void over_cells(F f) {
  const int nb = cell_block_count(2, LA);
#pragma omp parallel for schedule(static) if (LA - 1 > NPARCELLS)
  for (int b = 0; b < nb; ++b) {
    const CellBlock c = cell_block(2, LA, b);
    f(c.l0, c.l0 + c.n - 1);
  }
}

}  // namespace tamo::sediment

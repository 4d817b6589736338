// Helpers shared by the per-step momentum kernels of the two-level passes.
#pragma once

#include <algorithm>

#include "platform/cells.hpp"
#include "state/grid.hpp"
#include "state/limits.hpp"

namespace tamo {

// First-order upwind product of the transport q with the velocity upstream.
inline float upwind(float q, float up, float down) {
  return std::max(q, 0.0f) * up + std::min(q, 0.0f) * down;
}

// Runs f(l0, n) over the blocks of the water cells 2..LA, threaded over
// blocks on large grids: one sweep, one barrier at its end.
template <class F>
void sweep_blocks(F&& f) {
  const int nb = cell_block_count(2, LA);
#pragma omp parallel for schedule(static) if (LA > NPARCELLS)
  for (int b = 0; b < nb; ++b) {
    const CellBlock c = cell_block(2, LA, b);
    f(c.l0, c.n);
  }
}

}  // namespace tamo

// Thread counts of the parallel members: the run's own count, the cap at
// the processor count, and the grid size from which a loop over the cells
// opens a team.
#pragma once

#include <functional>
#include <string>

#include "state/grid.hpp"
#include "state/limits.hpp"

namespace tamo {

// The element-wise loops over the cells run on the team of threads only
// over grids large enough to repay starting it; each element is computed
// the same way either way.
inline bool wide_grid() { return LA > 4000; }

// The per-step members that sweep every layer of the water cells (layer
// velocities, momentum forcing, buoyancy) open a team over more than
// NPARCELLS cells, or where the cells times the layers make eight times
// that work: a grid of few cells in many layers repays the team as a wide
// one does.
inline bool layered_team() {
  return LA > NPARCELLS || (static_cast<long>(LA) - 1) * KC > 8L * NPARCELLS;
}

// The run's thread count, max(NDM, NTHRQ), or the processor count when
// neither is positive; not capped.
int run_thread_count();
// The same, capped at the processor count.
int capped_run_thread_count();
// Makes the capped run count the team size of every later parallel region
// of the run, whatever the environment's default (OMP_NUM_THREADS), and
// gives that team the floating-point mode; returns the count. With one
// thread no team is opened and no worker thread is started.
int set_run_threads();

// asked, capped at the processor count. More threads than processors only
// make the threads wait for each other, and the members that use this run
// work that does not depend on the thread count, so the cap changes no
// result. The first capped call with a given flag writes line(nprocs) to
// "TAMOLOG.OUT".
int processor_capped(int asked, bool& reported, const std::function<std::string(int)>& line);

}  // namespace tamo

// Whether the cell loops of a transport pass run on the OpenMP team: only
// when the run has more than one thread and the pass enough cell-layers to
// pay for a fork and join (every loop is a stencil without sums, so the
// result is the same either way), and never inside a parallel region, where
// each job of the threaded step runs whole on its own thread.
#pragma once

#include <omp.h>

#include "state/grid.hpp"

namespace tamo {

inline bool transport_team() {
  return (LA - 1) * KC >= 2048 && omp_get_max_threads() > 1 && !omp_in_parallel();
}

}  // namespace tamo

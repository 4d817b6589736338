// The two-level sigma driver's own work per pass (level copies and shifts,
// corner depths, bottom stresses, turbulence boundary values, class totals,
// output schedule) with every member a no-op, and the dynamic time step, on
// a basin of 200 x 200 cells and 10 layers: ns per cell-layer per pass,
// serially and on 4 threads.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench_common.hpp"
#include "driver_bench.hpp"
#include "control/setup.hpp"
#include "drivers/caldtdyn.hpp"
#include "drivers/drivers.hpp"
#include "drivers/members.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace {

using namespace tamo;

double run_seconds(int nsteps) {
  NSTEPS = nsteps;
  N = 0;
  IDTDYN = 0;
  const auto t0 = std::chrono::steady_clock::now();
  HDMT2T();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double dtdyn_seconds(int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int c = 0; c < calls; ++c) {
    N = 10 + c;
    CALDTDYN();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The timings and their table, in the current folder.
int run() {
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  io::open(9, "TIME.LOG", fresh);

  const int ni = 200, nj = 200, kc = 10, passes = 50;
  bench::driver_basin(ni, nj, kc);
  bench::null_members();
  const double cell_layers = static_cast<double>(ni) * nj * kc;
  std::printf("two-level sigma driver, %dx%dx%d, members no-ops, %d passes\n", ni, nj, kc, passes);
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    double best = 1e30, best_dyn = 1e30;
    for (int r = 0; r < 3; ++r) {
      // The set-up and the end of the run (with "CFLMAX.OUT") are timed
      // apart and taken off.
      const double base = run_seconds(0);
      const double full = run_seconds(passes);
      best = std::min(best, (full - base) / passes);
      best_dyn = std::min(best_dyn, dtdyn_seconds(passes) / passes);
    }
    std::printf("  %d thread(s): driver pass %.2f ns/cell-layer, CALDTDYN %.2f ns/cell-layer\n", threads,
                1e9 * best / cell_layers, 1e9 * best_dyn / cell_layers);
  }
  return 0;
}

}  // namespace

int main() { return tamo::bench::run_in_scratch("tamo_bench_hdmt2t", true, run); }

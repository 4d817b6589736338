// The three-level sigma driver's own work per step (level shifts, corner
// depths, bottom stresses, turbulence boundary values and their shift, the
// water-quality transports of the even steps, class totals, output
// schedule) with every member a no-op, on a basin of 200 x 200 cells and 10
// layers: ns per cell-layer per step for a plain step and for a corrected
// one (two passes), serially and on 4 threads; then the balance and budget
// stages of a transport and hydrodynamic step (serial, ns per cell-layer)
// and the opening plus report of the books (ms).
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "analysis/analysis.hpp"
#include "bench_common.hpp"
#include "driver_bench.hpp"
#include "drivers/drivers.hpp"
#include "state/balance.hpp"
#include "state/constituents.hpp"
#include "state/output.hpp"

namespace {

using namespace tamo;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double run_seconds(int nsteps, int ncorper) {
  NSTEPS = nsteps;
  NCORPER = ncorper;
  NCORCNT = 1;
  N = 0;
  const auto t0 = std::chrono::steady_clock::now();
  HDMT();
  return seconds_since(t0);
}

// Stages 2, 3 and 4 of the balance and of one parity book, and stages 2
// and 3 of the budget, as one step calls them.
double stage_seconds(int steps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < steps; ++s) {
    CALBAL2();
    CALBAL3();
    CBALEV2();
    CBALEV3();
    BUDGET2();
    BUDGET3();
    CALBAL4();
    CBALEV4();
  }
  return seconds_since(t0) / steps;
}

// Opening and report of the balance, one parity book and the budget.
double report_seconds(int reports) {
  NLOGPER = 2;
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < reports; ++r) {
    NBALCNT = NBUDCNT = 1;
    NBALEVC = 1;
    N = 2;
    CALBAL1();
    CBALEV1();
    BUDGET1();
    NBALCNT = NBUDCNT = 2;
    CALBAL5();
    CBALEV5();
    BUDGET5();
  }
  return seconds_since(t0) / reports;
}

int run(bool quick) {
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  io::open(9, "TIME.LOG", fresh);

  const int ni = quick ? 40 : 200, nj = quick ? 40 : 200, kc = 10, steps = quick ? 4 : 40;
  bench::driver_basin(ni, nj, kc);
  bench::null_members();
  I2TLMODE = 0;
  IMOMOPT = 0;
  TRANSW(8) = 1;  // the water-quality transports of the even steps
  const double cell_layers = static_cast<double>(ni) * nj * kc;
  std::printf("three-level sigma driver, %dx%dx%d, members no-ops, water-quality transports on, %d steps\n", ni,
              nj, kc, steps);
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    double plain = 1e30, corrected = 1e30;
    for (int r = 0; r < 3; ++r) {
      // The set-up and the end of the run (with "CFLMAX.OUT") are timed
      // apart and taken off.
      const double base = run_seconds(0, 0);
      plain = std::min(plain, (run_seconds(steps, 0) - base) / steps);
      corrected = std::min(corrected, (run_seconds(steps, 1) - base) / steps);
    }
    std::printf("  %d thread(s): plain step %.2f ns/cell-layer, corrected step %.2f ns/cell-layer\n", threads,
                1e9 * plain / cell_layers, 1e9 * corrected / cell_layers);
  }
  omp_set_num_threads(1);
  IBALSW = IBUDGET = 1;
  IBAL1ST = IBALEV1ST = IBUD1ST = 1;
  double stages = 1e30, reports = 1e30;
  for (int r = 0; r < 3; ++r) {
    stages = std::min(stages, stage_seconds(quick ? 2 : 20));
    reports = std::min(reports, report_seconds(quick ? 2 : 10));
  }
  std::printf("  books: stages 2+3+4 %.2f ns/cell-layer per step, opening plus report %.3f ms\n",
              1e9 * stages / cell_layers, 1e3 * reports);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  return tamo::bench::run_in_scratch("tamo_bench_hdmt", true, [quick] { return run(quick); });
}

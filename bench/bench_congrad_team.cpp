// Cost of the threaded free-surface solve on a grid of the size the
// wind-basin decks run: CONGRAD on 200x200 water cells (100x64 with
// "quick"), the Jacobi-preconditioned system of an implicit step assembled
// as the surface stages leave it (five coefficients, a diagonal that is not
// one, couplings bitwise symmetric), solved from a zero guess on 1, 2, 4
// and 8 threads.
//
// Per thread count: the time of one iteration and the time a solve spends
// besides its iterations (the classification of the copy, the first and
// last residual, the team's start and end), both from the medians of many
// solves at two tolerances (t = fixed + iterations * per_iteration), and
// the speed-up of the iteration over one thread. On a grid this size an
// iteration is a few microseconds a thread: its two waits and the rows the
// threads exchange weigh as much as its sweeps.
//
// The solves on every thread count must leave the bits of the one-thread
// solve: one that does not makes the benchmark fail (exit status 1).
//
// Usage: bench_congrad_team [quick]
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "../tests/solvers/basin_fixture.hpp"
#include "bench_common.hpp"
#include "solvers/solvers.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace {

using namespace tamo;

struct Timed {
  double seconds = 0.0;  // median wall time of a solve
  int iters = 0;
  std::vector<float> p;  // the surface of the last solve
};

Timed timed_solves(testing::Basin& basin, int threads, float rsqtol, int reps) {
  Timed out;
  std::vector<double> t;
  omp_set_num_threads(threads);
  for (int rep = 0; rep < reps; ++rep) {
    basin.load_unscaled();
    RSQTOL = rsqtol;
    MAXITER = 100000;
    t.push_back(bench::time_of(1, [] { CONGRAD(3); }));
    out.iters = ITER;
  }
  out.seconds = bench::median(t);
  out.p.assign(P.data(), P.data() + LC);
  return out;
}

bool same_bits(float x, float y) { return std::bit_cast<unsigned>(x) == std::bit_cast<unsigned>(y); }

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int nx = quick ? 100 : 200, ny = quick ? 64 : 200;
  const int reps = quick ? 5 : 41;
  // A 600 s step on 500 m cells of 10 m depth: the solve takes some
  // hundred iterations, as the decks' solves do.
  const double g = 9.81, dt = 600.0, dx = 500.0, h0 = 10.0;
  testing::BasinLayout spec;
  spec.map = testing::rectangle(nx, ny);
  spec.storage = float(dx * dx / (2.0 * dt));
  spec.kx = spec.ky = float(0.5 * dt * g * h0);
  testing::Basin basin(spec);
  NMDCH = 0;
  basin.load_unscaled();
  double f2 = 0.0;
  for (int L = 2; L <= LA; ++L) f2 += double(CGFP(L)) * CGFP(L);
  const float loose = float(1e-6 * f2), tight = float(1e-12 * f2);

  std::printf("CONGRAD on %dx%d water cells (%d domains of %d cells)\n", nx, ny,
              (LA - 1 + CONGRAD_DOMAIN - 1) / CONGRAD_DOMAIN, CONGRAD_DOMAIN);
  std::printf("  %3s %6s %12s %14s %10s\n", "thr", "iter", "us/iter", "us/solve else", "speed-up");
  bool same = true;
  double serial = 0.0;
  std::vector<float> serial_p;
  const int nprocs = omp_get_num_procs();
  for (int threads : {1, 2, 4, 8}) {
    if (threads > nprocs) break;
    const Timed a = timed_solves(basin, threads, loose, reps);
    const Timed b = timed_solves(basin, threads, tight, reps);
    const int more = std::max(b.iters - a.iters, 1);
    const double per_iter = (b.seconds - a.seconds) / more;
    const double fixed = a.seconds - a.iters * per_iter;
    if (threads == 1) {
      serial = per_iter;
      serial_p = b.p;
    } else if (!std::equal(serial_p.begin(), serial_p.end(), b.p.begin(), b.p.end(), same_bits)) {
      std::printf("  %d threads left other bits than one thread: the benchmark fails\n", threads);
      same = false;
    }
    std::printf("  %3d %6d %12.2f %14.1f %10.2f\n", threads, b.iters, per_iter * 1e6, fixed * 1e6,
                serial / per_iter);
  }
  return same ? 0 : 1;
}

// Speed of the free-surface solvers against the machine's memory bandwidth.
//
// For square basins of 100x100, 300x300 and 1000x1000 water cells with a
// realistic implicit free-surface system (500 m cells, 10 m mean depth
// varying by half over the basin, a 60 s time step: each face couples
// about 1.4 times the storage term), solved from a zero guess to a residual
// of about 1e-6 of the right side, it reports per solver the iterations,
// the time per cell and iteration, and the memory traffic that time implies
// (from the bytes each iteration streams, counted as STREAM counts them:
// every array read or written once, no write-allocate). In the same run it
// measures the STREAM triad a(i) = b(i) + s*c(i) on one core, on four cores
// and on all cores; "x bound" is the solve time over the time those bytes
// take at the triad bandwidth of the cores the solver runs on (one core for
// the serial solvers). Bytes per cell and iteration of the conjugate
// gradients: matrix product 7 floats (five coefficients and the direction
// read, the product written), update 7 (direction, product and
// preconditioner read, surface and residual read and written), new
// direction 4: 72 bytes.
//
// Usage: bench_solvers [max_side]   (default 1000; e.g. 300 for a quick run)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../tests/solvers/basin_fixture.hpp"
#include "platform/stop.hpp"
#include "solvers/solvers.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Best-of-several STREAM triad on nthreads threads, in GB/s (24 bytes per
// element of double arrays, as STREAM reports it).
double stream_triad(int nthreads, std::size_t n) {
  std::unique_ptr<double[]> a(new double[n]), b(new double[n]), c(new double[n]);
  double* pa = a.get();
  double* pb = b.get();
  double* pc = c.get();
#pragma omp parallel for schedule(static) num_threads(nthreads)
  for (std::size_t i = 0; i < n; ++i) {
    pa[i] = 0.0;
    pb[i] = 1.0;
    pc[i] = 2.0;
  }
  const double s = 3.0;
  double best = 1e30;
  for (int rep = 0; rep < 8; ++rep) {
    const auto t0 = Clock::now();
#pragma omp parallel for schedule(static) num_threads(nthreads)
    for (std::size_t i = 0; i < n; ++i) pa[i] = pb[i] + s * pc[i];
    best = std::min(best, seconds_since(t0));
  }
  volatile double sink = pa[n / 2];
  (void)sink;
  return 24.0 * double(n) / best * 1e-9;
}

struct SolverSpec {
  const char* name;
  enum Form { Scaled, Colour } form;
  int cores;                   // 1, 4, or 0 for all cores
  double bytes_per_cell_iter;  // streamed per iteration
  double bytes_per_cell_once;  // initial and final sweeps of one solve
  std::function<void()> solve;
};

struct Row {
  double seconds = 0.0;
  int iters = 0;
  bool failed = false;
};

Row time_solver(tamo::testing::Basin& basin, const SolverSpec& s, double budget) {
  Row best;
  best.seconds = 1e30;
  const auto start = Clock::now();
  int reps = 0;
  do {
    basin.load_scaled();
    if (s.form == SolverSpec::Colour) basin.load_colour_system();
    double f2 = 0.0;
    for (int L = 2; L <= tamo::LA; ++L) f2 += double(tamo::CGFP(L)) * tamo::CGFP(L);
    tamo::RSQTOL = float(1e-12 * f2);
    tamo::MAXITER = 100000;
    const auto t0 = Clock::now();
    try {
      s.solve();
    } catch (const tamo::RunStop&) {
      best.failed = true;
      return best;
    }
    const double t = seconds_since(t0);
    if (t < best.seconds) {
      best.seconds = t;
      best.iters = tamo::ITER;
    }
    ++reps;
  } while (reps < 3 || (seconds_since(start) < budget && reps < 50));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tamo;
  const int max_side = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int nprocs = omp_get_num_procs();

  const std::size_t nstream = std::size_t(1) << 25;  // 3 x 256 MB
  const double bw1 = stream_triad(1, nstream);
  const double bw4 = stream_triad(std::min(4, nprocs), nstream);
  const double bwall = stream_triad(nprocs, nstream);
  std::printf("STREAM triad: 1 core %.1f GB/s, 4 cores %.1f GB/s, all %d cores %.1f GB/s\n\n",
              bw1, bw4, nprocs, bwall);

  // Red-black relaxation factors from the Jacobi spectral radius bound.
  const double g = 9.81, dt = 60.0, dx = 500.0, h0 = 10.0;
  const float storage = float(dx * dx / (2.0 * dt));
  const float k = float(0.5 * dt * g * h0);

  const std::vector<SolverSpec> solvers = {
      {"CONGRAD", SolverSpec::Scaled, 1, 72, 84, [] { CONGRAD(3); }},
      {"CONGRAD_PAR 4 domains", SolverSpec::Scaled, 4, 72, 84,
       [] { NTHRQ = 4; NDM = 0; CONGRAD_PAR(3); }},
      {"CONGRAD_PAR all cores", SolverSpec::Scaled, 0, 72, 84,
       [nprocs] { NTHRQ = nprocs; NDM = 0; CONGRAD_PAR(3); }},
      {"CONGRADCH 4 links", SolverSpec::Scaled, 1, 72, 84, [] { CONGRADCH(3); }},
      {"CONGRADPD 4 domains", SolverSpec::Scaled, 1, 72, 84,
       [] { NDM = 4; LDW = (LA - 1) / 4; CONGRADPD(3); }},
      {"CONGRADC0", SolverSpec::Scaled, 1, 204, 160, [] { CONGRADC0(); }},
      {"RELAX2T", SolverSpec::Scaled, 1, 92, 4, [] { RELAX2T(); }},
      {"RELAXRB", SolverSpec::Colour, 1, 44, 24, [] { RELAXRB(3); }},
      {"RELAXRBV", SolverSpec::Colour, 1, 56, 24, [] { RELAXRBV(3); }},
      {"CONGRADRB", SolverSpec::Colour, 1, 70, 60, [] { CONGRADRB(3); }},
      {"LINBCG", SolverSpec::Scaled, 1, 176, 60,
       [] { LINBCG(LC, CGFP.data(), P.data(), 1, 1e-6f, 100000, ITER, RSQ, 41); }},
  };

  for (int side : {100, 300, 1000}) {
    if (side > max_side) break;
    testing::BasinSpec spec;
    spec.map = testing::rectangle(side, side);
    spec.storage = storage;
    spec.kx = spec.ky = k;
    const int q = side / 5;
    spec.links = {{q, q, 2 * q, 3 * q, 1, 0.1f * k},
                  {3 * q, q, q, 4 * q, 2, 0.2f * k},
                  {4 * q, 2 * q, 2 * q, 2 * q + 3, 1, 0.1f * k},
                  {q + 1, 4 * q, 4 * q, 4 * q, 2, 0.3f * k}};
    testing::Basin basin(spec);
    const double cells = double(LA - 1);

    // Relaxation parameters from the Jacobi spectral radius of the scaled
    // system (Gershgorin bound).
    basin.load_scaled();
    double rho = 0.0;
    for (int L = 2; L <= LA; ++L)
      rho = std::max(rho, double(std::fabs(CGCS(L)) + std::fabs(CGCW(L)) + std::fabs(CGCE(L)) +
                                 std::fabs(CGCN(L))));
    RP = float(rho * rho);  // Chebyshev parameter of RELAX2T
    const float omega = float(2.0 / (1.0 + std::sqrt(std::max(1.0 - rho * rho, 0.0))));

    std::printf("Basin %dx%d (%d water cells), Jacobi radius <= %.3f\n", side, side, LA - 1, rho);
    std::printf("  %-24s %8s %12s %10s %12s\n", "solver", "iter", "ns/cell/it", "GB/s",
                "x bound");
    const double budget = side >= 1000 ? 4.0 : 1.5;
    double serial_seconds = 0.0, par4_seconds = 1.0;
    for (const SolverSpec& s : solvers) {
      // The 2T relaxation tests a relative residual; the others the sum of
      // squares of the scaled system.
      if (std::string(s.name) == "RELAX2T") {
        basin.load_scaled();
      }
      SolverSpec run = s;
      if (std::string(s.name) == "RELAX2T")
        run.solve = [] {
          RSQTOL = 1e-6f;
          RELAX2T();
        };
      if (std::string(s.name).rfind("RELAXRB", 0) == 0) {
        const auto inner = s.solve;
        run.solve = [inner, omega] {
          RP = omega;
          inner();
        };
      }
      if (std::string(s.name).rfind("CONGRADCH", 0) != 0) NCHAN = 0;
      else NCHAN = 4;
      const Row r = time_solver(basin, run, budget);
      NCHAN = 4;
      if (r.failed) {
        std::printf("  %-24s  failed to converge\n", s.name);
        continue;
      }
      const int it = std::max(r.iters, 1);
      const double ns = r.seconds / (cells * it) * 1e9;
      const double bytes = cells * (s.bytes_per_cell_iter * it + s.bytes_per_cell_once);
      const double gbs = bytes / r.seconds * 1e-9;
      const double bw = s.cores == 1 ? bw1 : s.cores == 4 ? bw4 : bwall;
      const double bound = bytes / (bw * 1e9);
      std::printf("  %-24s %8d %12.3f %10.1f %12.2f\n", s.name, r.iters, ns, gbs,
                  r.seconds / bound);
      if (std::string(s.name) == "CONGRAD") serial_seconds = r.seconds;
      if (std::string(s.name) == "CONGRAD_PAR 4 domains") par4_seconds = r.seconds;
    }
    std::printf("  CONGRAD_PAR on 4 domains is %.2f times as fast as CONGRAD\n\n",
                serial_seconds / par4_seconds);
  }
  return 0;
}

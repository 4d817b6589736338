// Speed of the free-surface solvers against the machine's memory bandwidth.
//
// Square basins of 1000x1000 and 2000x2000 water cells (and 300x300 with
// "quick") hold a realistic implicit free-surface system (500 m cells,
// 10 m mean depth varying by half over the basin, a 60 s time step: each
// face couples about 1.4 times the storage term), scaled to a unit diagonal
// as the solve paths that scale do, and solved from a zero guess to a
// residual of about 1e-6 of the right side. Per solver: the iterations, the
// median time per cell and iteration over several solves, and that time
// against the bound the memory bandwidth sets: the bytes the solve streams
// (counted as STREAM counts them: every array read or written once, no
// write-allocate) over a float triad a(i) = b(i) + s*c(i) measured right
// before the solver's timings on the same number of threads.
//
// Bytes per cell and iteration of the conjugate gradients on this copy
// (bitwise symmetric, unit diagonal: the west and south coefficients only,
// no diagonal, no preconditioner): product 4 floats (two coefficients and
// the direction read, the product written), update 6 (surface and residual
// read and written, direction and product read), new direction 3 (residual
// read, direction read and written): 52 bytes, 56 with the write-allocate
// of the product. The five-coefficient form of the same iteration streams
// 72 (76).
//
// CONGRAD runs on 1, 4 and 8 threads (its domains, and so its result, the
// same on each).
//
// Every conjugate-gradient variant of the same system must take the
// iterations CONGRAD takes: a variant that does not makes the benchmark
// fail (exit status 1), so that a solve that returns early is never
// reported as fast.
//
// Usage: bench_solvers [quick]
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../tests/solvers/basin_fixture.hpp"
#include "bench_common.hpp"
#include "platform/stop.hpp"
#include "solvers/solvers.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}


struct SolverSpec {
  const char* name;
  enum Form { Scaled, Colour } form;
  int threads;                 // threads the solve runs on
  bool same_system;            // a conjugate gradient of CONGRAD's system
  double bytes_per_cell_iter;  // streamed per iteration
  double bytes_per_cell_once;  // initial and final sweeps of one solve
  std::function<void()> solve;
};

struct Row {
  double seconds = 0.0;  // median of the solves
  int iters = 0;
  bool failed = false;
};

Row time_solver(tamo::testing::Basin& basin, const SolverSpec& s, int reps) {
  Row row;
  std::vector<double> t;
  for (int rep = 0; rep < reps; ++rep) {
    basin.load_scaled();
    if (s.form == SolverSpec::Colour) basin.load_colour_system();
    double f2 = 0.0;
    for (int L = 2; L <= tamo::LA; ++L) f2 += double(tamo::CGFP(L)) * tamo::CGFP(L);
    tamo::RSQTOL = float(1e-12 * f2);
    tamo::MAXITER = 100000;
    omp_set_num_threads(s.threads);
    const auto t0 = Clock::now();
    try {
      s.solve();
    } catch (const tamo::RunStop&) {
      row.failed = true;
      return row;
    }
    t.push_back(seconds_since(t0));
    row.iters = tamo::ITER;
  }
  row.seconds = median(t);
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tamo;
  const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
  const int nprocs = omp_get_num_procs();
  const long llc = sysconf(_SC_LEVEL3_CACHE_SIZE);
  const std::size_t ntriad = std::size_t(1) << 26;  // 3 x 256 MB
  std::printf("float triad on 1, 4 and 8 threads, measured before each solver's timings;\n"
              "last-level cache reported by the system: %.0f MB\n\n",
              double(llc) / (1 << 20));

  const double g = 9.81, dt = 60.0, dx = 500.0, h0 = 10.0;
  const float storage = float(dx * dx / (2.0 * dt));
  const float k = float(0.5 * dt * g * h0);
  const int p4 = std::min(4, nprocs), p8 = std::min(8, nprocs);

  const std::vector<SolverSpec> solvers = {
      {"CONGRAD", SolverSpec::Scaled, 1, true, 52, 64, [] { CONGRAD(3); }},
      {"CONGRAD 4 threads", SolverSpec::Scaled, p4, true, 52, 64, [] { CONGRAD(3); }},
      {"CONGRAD 8 threads", SolverSpec::Scaled, p8, true, 52, 64, [] { CONGRAD(3); }},
      {"CONGRAD_PAR 4 domains", SolverSpec::Scaled, p4, true, 52, 64,
       [] { NTHRQ = 4; NDM = 0; CONGRAD_PAR(3); }},
      {"CONGRAD_PAR 8 domains", SolverSpec::Scaled, p8, true, 52, 64,
       [] { NTHRQ = 8; NDM = 0; CONGRAD_PAR(3); }},
      {"CONGRADCH (no links)", SolverSpec::Scaled, 1, true, 72, 84, [] { CONGRADCH(3); }},
      {"CONGRADPD 4 domains", SolverSpec::Scaled, 1, true, 52, 64,
       [] { NDM = 4; LDW = (LA - 1) / 4; CONGRADPD(3); }},
      {"CONGRADC0", SolverSpec::Scaled, 1, true, 204, 160, [] { CONGRADC0(); }},
      {"RELAX2T", SolverSpec::Scaled, 1, false, 92, 4, [] { RSQTOL = 1e-6f; RELAX2T(); }},
      {"RELAXRB", SolverSpec::Colour, 1, false, 44, 24, [] { RELAXRB(3); }},
      {"RELAXRBV", SolverSpec::Colour, 1, false, 56, 24, [] { RELAXRBV(3); }},
      {"CONGRADRB", SolverSpec::Colour, 1, false, 70, 60, [] { CONGRADRB(3); }},
      {"LINBCG", SolverSpec::Scaled, 1, false, 176, 60,
       [] { LINBCG(LC, CGFP.data(), P.data(), 1, 1e-6f, 100000, ITER, RSQ, 41); }},
  };

  bool all_agree = true;
  const std::vector<int> sides = quick ? std::vector<int>{300} : std::vector<int>{1000, 2000};
  for (int side : sides) {
    testing::BasinLayout spec;
    spec.map = testing::rectangle(side, side);
    spec.storage = storage;
    spec.kx = spec.ky = k;
    testing::Basin basin(spec);
    NMDCH = 0;
    const double cells = double(LA - 1);
    // Arrays one iteration touches: two coefficients and four vectors.
    const double working_set = cells * 6 * 4;

    basin.load_scaled();
    double rho = 0.0;
    for (int L = 2; L <= LA; ++L)
      rho = std::max(rho, double(std::fabs(CGCS(L)) + std::fabs(CGCW(L)) + std::fabs(CGCE(L)) +
                                 std::fabs(CGCN(L))));
    RP = float(rho * rho);  // Chebyshev parameter of RELAX2T
    const float omega = float(2.0 / (1.0 + std::sqrt(std::max(1.0 - rho * rho, 0.0))));

    std::printf("Basin %dx%d (%d water cells), working set %.0f MB (%s the last-level cache)\n", side,
                side, LA - 1, working_set / (1 << 20),
                working_set < double(llc) ? "fits in" : "exceeds");
    std::printf("  %-24s %3s %6s %11s %8s %10s %8s\n", "solver", "thr", "iter", "ns/cell/it", "GB/s",
                "triad GB/s", "x bound");
    const int reps = side >= 2000 ? 5 : 7;
    double serial = 0.0, par4 = 0.0, par8 = 0.0, cg4 = 0.0, cg8 = 0.0;
    int congrad_iters = -1;
    for (const SolverSpec& s : solvers) {
      SolverSpec run = s;
      if (std::string(s.name).rfind("RELAXRB", 0) == 0) {
        const auto inner = s.solve;
        run.solve = [inner, omega] {
          RP = omega;
          inner();
        };
      }
      const double triad = tamo::bench::float_triad(s.threads, ntriad);
      const Row r = time_solver(basin, run, reps);
      if (r.failed) {
        std::printf("  %-24s  failed to converge\n", s.name);
        all_agree = false;
        continue;
      }
      const int it = std::max(r.iters, 1);
      const double ns = r.seconds / (cells * it) * 1e9;
      const double bytes = cells * (s.bytes_per_cell_iter * it + s.bytes_per_cell_once);
      const double gbs = bytes / r.seconds * 1e-9;
      const double bound = bytes / (triad * 1e9);
      std::printf("  %-24s %3d %6d %11.3f %8.1f %10.1f %8.2f\n", s.name, s.threads, r.iters, ns, gbs,
                  triad, r.seconds / bound);
      if (std::string(s.name) == "CONGRAD") {
        serial = r.seconds;
        congrad_iters = r.iters;
      }
      if (std::string(s.name) == "CONGRAD 4 threads") cg4 = r.seconds;
      if (std::string(s.name) == "CONGRAD 8 threads") cg8 = r.seconds;
      if (std::string(s.name) == "CONGRAD_PAR 4 domains") par4 = r.seconds;
      if (std::string(s.name) == "CONGRAD_PAR 8 domains") par8 = r.seconds;
      if (s.same_system && r.iters != congrad_iters) {
        std::printf("  %s took %d iterations where CONGRAD took %d: the benchmark fails\n", s.name,
                    r.iters, congrad_iters);
        all_agree = false;
      }
    }
    std::printf("  CONGRAD speed-up over one thread: %.2f on 4 threads, %.2f on 8 threads\n", serial / cg4,
                serial / cg8);
    std::printf("  CONGRAD_PAR speed-up over CONGRAD: %.2f on 4 domains, %.2f on 8 domains\n\n",
                serial / par4, serial / par8);
  }
  return all_agree ? 0 : 1;
}

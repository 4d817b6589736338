// One pass of the three-time-level flow on the basin of the flow benchmark
// (200 x 200 cells, 10 layers, stratified, a wind stress, IHDIFF = 1): ns
// per cell-layer per pass of the explicit momentum forcing (CALEXP with
// options 0 and 2, option 0 with the forcing of a full wave field, CALEXP2,
// CALEXP9) and of the free-surface pass CALPUV
// without its solve, and the solve itself with its iterations, serially and
// on 4 threads (the 4-thread solve on 4 domains), with the two-level
// CALEXP2T for reference. "quick": a 40 x 40 basin.
#include <omp.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bench_common.hpp"
#include "external/external.hpp"
#include "flow_basin.hpp"
#include "momentum/momentum.hpp"
#include "solvers/solvers.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/series.hpp"

namespace {

using namespace tamo;

int run(bool quick) {
  const int ni = quick ? 40 : 200, nj = ni, kc = 10, reps = quick ? 2 : 10;
  bench::stratified_flow_basin(ni, nj, kc);
  bench::three_level_flow_state();
  const double cl = static_cast<double>(ni) * nj * kc;
  std::printf("three-level pass, %dx%dx%d basin, ns per cell-layer per pass\n", ni, nj, kc);
  std::printf("%-12s %10s %10s\n", "routine", "serial", "4 threads");
  struct Item {
    const char* name;
    std::function<void()> fn;
  };
  // A radiation-stress forcing varying over the cells and layers.
  for (int k = 1; k <= KC; ++k)
    for (int l = 1; l <= LC; ++l) {
      WVFX(l, k) = 1e-3f * static_cast<float>((l + k) % 7);
      WVFY(l, k) = -1e-3f * static_cast<float>((l * k) % 5);
    }
  NWVRAMP = 0;
  // The two-level member on the same basin, for reference.
  const Item items[] = {{"CALEXP2T", [] { CALEXP2T(); }},
                        {"CALEXP 0", [] { IMOMOPT = 0; CALEXP(3); }},
                        {"CALEXP 0 wv", [] { IMOMOPT = 0; IWAVEOPT = 2; CALEXP(3); IWAVEOPT = 0; }},
                        {"CALEXP 2", [] { IMOMOPT = 2; CALEXP(3); }},
                        {"CALEXP2 5", [] { IMOMOPT = 5; CALEXP2(3); }},
                        {"CALEXP9", [] { IMOMOPT = 9; CALEXP9(3); }}};
  for (const Item& it : items) {
    double t[2];
    for (int s = 0; s < 2; ++s) {
      omp_set_num_threads(s == 0 ? 1 : 4);
      it.fn();  // warm-up
      t[s] = bench::time_of(reps, it.fn);
    }
    std::printf("%-12s %10.2f %10.2f\n", it.name, 1e9 * t[0] / cl, 1e9 * t[1] / cl);
  }
  // The surface pass repeated from one state: a correction pass shifts no
  // level; the solve timed alone from the same first guess.
  IMOMOPT = 0;
  CALEXP(3);
  const bench::SurfaceTimes t = bench::time_surface_pass(CALPUV, reps);
  const double *pass = t.pass, *solve = t.solve;
  const int* iters = t.iters;
  std::printf("%-12s %10.2f %10.2f\n", "CALPUV", 1e9 * (pass[0] - solve[0]) / cl,
              1e9 * (pass[1] - solve[1]) / cl);
  std::printf("%-12s %10.2f %10.2f   (%d and %d iterations)\n", "solve", 1e9 * solve[0] / cl,
              1e9 * solve[1] / cl, iters[0], iters[1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  return tamo::bench::run_in_scratch("tamo_bench_hydro3tl", true, [quick] { return run(quick); });
}

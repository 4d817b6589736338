// The three-dimensional flow of a two-level pass on a closed basin of
// 200 x 200 cells and 10 layers, its bed sloping from 2 m to 12 m, stably
// stratified, driven by a wind shear at the top interface, with the
// deformation-dependent horizontal viscosity (IHDIFF = 1, AHDCOEF = 0.2):
// ns per cell-layer per step of the explicit momentum forcing (CALEXP2T),
// the horizontal viscosity (CALHDIFF), the bottom drag (CALTAUB), the layer
// velocities (CALUVW) and their sum, serially and on 4 threads.
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "bench_common.hpp"
#include "flow_basin.hpp"
#include "control/setup.hpp"
#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/work.hpp"

namespace {

using namespace tamo;

double seconds(const std::function<void()>& fn, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < reps; ++r) fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The timings and their table, in the current folder.
int run() {
  const int ni = 200, nj = 200, kc = 10, steps = 20;
  bench::stratified_flow_basin(ni, nj, kc);
  const double cl = static_cast<double>(ni) * nj * kc * steps;
  // The wind shear at the top interface that the driver adds to the
  // momentum forcing's shear right-hand sides.
  auto uvw = [] {
    RArr2& scr = thread_scratch().TPSCR1;
    for (int l = 2; l <= LA; ++l) scr(l, shear_u_base() + KS) += 0.05f * 1e-4f;
    CALUVW(2, 1);
  };
  std::printf("flow of a two-level pass, %dx%dx%d basin, ns per cell-layer per step\n", ni, nj, kc);
  std::printf("%-10s %10s %10s\n", "routine", "serial", "4 threads");
  double total[2] = {0.0, 0.0};
  struct Item {
    const char* name;
    std::function<void()> fn;
  };
  const Item items[] = {{"CALEXP2T", [] { CALEXP2T(); }},
                        {"CALHDIFF", [] { CALHDIFF(); }},
                        {"CALTAUB", [] { CALTAUB(2, 1); }},
                        {"CALUVW", [&] {
                           CALEXP2T();
                           uvw();
                         }}};
  double exp2t[2] = {0.0, 0.0};
  for (const Item& it : items) {
    double t[2];
    for (int s = 0; s < 2; ++s) {
      omp_set_num_threads(s == 0 ? 1 : 4);
      it.fn();  // warm-up
      t[s] = seconds(it.fn, steps);
    }
    // The layer velocities need the momentum forcing of their pass first.
    if (std::string(it.name) == "CALEXP2T") exp2t[0] = t[0], exp2t[1] = t[1];
    if (std::string(it.name) == "CALUVW") t[0] -= exp2t[0], t[1] -= exp2t[1];
    for (int s = 0; s < 2; ++s) total[s] += t[s];
    std::printf("%-10s %10.2f %10.2f\n", it.name, 1e9 * t[0] / cl, 1e9 * t[1] / cl);
  }
  std::printf("%-10s %10.2f %10.2f\n", "sum", 1e9 * total[0] / cl, 1e9 * total[1] / cl);
  return 0;
}

}  // namespace

int main() { return tamo::bench::run_in_scratch("tamo_bench_flow3d", true, run); }

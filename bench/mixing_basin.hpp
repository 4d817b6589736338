// The state the benchmarks of the vertical mixing and the turbulence
// transport share: a basin of 200 x 200 water cells and 10 layers with a
// stratified and sheared state (salinity falling and temperature rising
// towards the surface, a current growing with height above the bed, depths
// from 5 to 15 m, transport flows through every face), and the timing of
// one routine per cell-layer and step.
#pragma once

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/sizes.hpp"

namespace tamo::bench {

constexpr int kNx = 200, kNy = 200, kKc = 10;

inline void prepare_basin() {
  NSED = NSND = NTOX = KB = 0;
  bench::rectangle_basin(kNx, kNy, kKc);
  bench::link_dummy_cells();
  bench::equal_layers(kKc);
  bench::closure_constants();
  CLASSOPT(0) = 1;
  ITURBOPT = 1;
  IAVBOPT1 = IAVBOPT2 = IAVBOPT3 = 0;
  ITURBOPT2 = 2;
  AVBKG = 1e-4f, ABBKG = 1e-6f, ABDAMP = 1.0f;
  G = 9.81f;
  GBUOYNOW = 9.81f;
  DT = 30.0f;
  TRANSW(1) = TRANSW(2) = 1;
  IBUOYLIN = 0;
  TEMREF = 20.0f;

  for (int l = 1; l <= LC; ++l) {
    const float x = static_cast<float>(l % kNx) / kNx;
    HP(l) = H1P(l) = 5.0f + 10.0f * x;
    RHP(l) = 1.0f / HP(l);
    CELLAREA(l) = 250000.0f;
    RCELLAREA(l) = 1.0f / CELLAREA(l);
    PBMASK(l) = 1.0f;
    WETMASK(l) = true;
  }
  for (int k = 1; k <= kKc; ++k) {
    const float z = (static_cast<float>(k) - 0.5f) / kKc;
    for (int l = 1; l <= LC; ++l) {
      SAL(l, k) = 30.0f - 8.0f * z;
      TEM(l, k) = 10.0f + 6.0f * z;
      U(l, k) = 0.6f * z;
      V(l, k) = 0.2f * z;
      UHDY2(l, k) = U(l, k) * 500.0f * HP(l);
      VHDX2(l, k) = V(l, k) * 500.0f * HP(l);
    }
  }
  for (int k = 0; k <= kKc; ++k)
    for (int l = 1; l <= LC; ++l) {
      QQ(l, k) = 1e-3f;
      QQLEN(l, k) = QQ(l, k) * TURBLEN(l, k);
      TURBB1(l, k) = CTE2;
    }
}

// Best time per cell-layer and step (ns) of `steps` calls.
inline double time_routine(const std::function<void()>& f, int steps, int threads) {
  omp_set_num_threads(threads);
  f();  // first touch of the work arrays
  double best = 1e30;
  for (int rep = 0; rep < 3; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < steps; ++s) {
      ++N;
      f();
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best * 1e9 / (static_cast<double>(steps) * (LA - 1) * KC);
}

}  // namespace tamo::bench

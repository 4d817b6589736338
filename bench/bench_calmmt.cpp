// Speed of the residual averaging on a 200 x 200 basin of 10 layers.
//
// Per variant (a period shorter than the reference period, and one of a
// whole reference period with the Lagrangian correlations) and per thread
// count (1 and 4): the median time of an averaging pass that adds the
// fields of the pass, and of a pass that also ends the period (the scaling,
// the correction and the open-boundary sums; no files), in ns per
// cell-layer.
//
// Usage: bench_calmmt [quick]
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_common.hpp"
#include "linkage/linkage.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/constituents.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "state/sizes.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A rectangle of nx x ny water cells numbered row by row, closed around.
void basin(int nx, int ny, int kc) {
  using namespace tamo;
  bench::rectangle_basin(nx, ny, kc);
  bench::equal_layers(kc);
  bench::link_dummy_cells();
  for (int l = 1; l <= LC; ++l) {
    DXCELL(l) = DYCELL(l) = DXFACV(l) = DYFACU(l) = 100.0f;
    CELLAREA(l) = 1.0e4f;
    ROTEU(l) = ROTNV(l) = 1.0f;
    SUB(l) = SVB(l) = l >= 2 && l <= LA ? 1.0f : 0.0f;
    HSTATCOR(l) = HSTATIC(l) = 2.0f;
    HP(l) = 2.0f + 0.001f * static_cast<float>(l % 97);
    UHDYE(l) = VHDXE(l) = 50.0f;
    for (int k = 1; k <= kc; ++k) {
      const float s = std::sin(0.01f * static_cast<float>(l + 7 * k));
      U(l, k) = 0.3f * s;
      V(l, k) = 0.2f * s;
      UHDY(l, k) = VHDX(l, k) = 60.0f * s;
      SAL(l, k) = 30.0f - static_cast<float>(k);
      AHCELL(l, k) = 1.0f;
    }
    for (int k = 1; k < kc; ++k) {
      W(l, k) = 1e-4f;
      AB(l, k) = 1e-3f;
    }
  }
  DT = 10.0f;
  DEPMIN = 0.1f;
  IRESAVG = 0;
  IRESTROUT = 0;
  IWASP = IRCA = IICM = 0;
  NSTEPINC = 1;
}

// Median times (s) of an adding pass and of a period-ending pass.
void time_variant(int nlogper, int nstepref, int reps, double& add, double& end) {
  using namespace tamo;
  NLOGPER = nlogper;
  NSTEPREF = nstepref;
  std::vector<double> adds, ends;
  for (int r = 0; r < reps; ++r) {
    NMMTCNT = 1;
    for (int pass = 1; pass <= nlogper; ++pass) {
      N = pass;
      const auto t0 = Clock::now();
      CALMMT();
      const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
      (pass == nlogper ? ends : adds).push_back(dt);
    }
  }
  add = bench::median(adds);
  end = bench::median(ends);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  const int nx = quick ? 60 : 200, kc = 10;
  basin(nx, nx, kc);
  const double cl = static_cast<double>(nx) * nx * kc;
  std::printf("CALMMT on %dx%dx%d (ns per cell-layer per call)\n", nx, nx, kc);
  std::printf("%-8s %8s %12s %12s\n", "variant", "threads", "adding", "period end");
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    for (int lp = 0; lp <= 1; ++lp) {
      double add = 0, end = 0;
      time_variant(10, lp ? 10 : 100, quick ? 2 : 8, add, end);
      std::printf("%-8s %8d %12.2f %12.2f\n", lp ? "long" : "short", threads, add / cl * 1e9, end / cl * 1e9);
    }
  }
  return 0;
}

// Speed of the dispersion analysis.
//
// On a 200 x 200 basin of 10 layers (40 x 40 for the short run), both forms
// (singular value and LU decomposition): one call of the period's step
// (median, ns per cell-layer per call, on 1 and 4 threads), and the end of
// the analysis, the periodic correction of every cell with the files, in ms
// (the last call less one step). The files go to a scratch folder.
//
// Usage: bench_dispersion [quick]
#include <omp.h>

#include <cmath>
#include <cstdio>

#include "analysis/analysis.hpp"
#include "bench_common.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/residual.hpp"

namespace {

using namespace tamo;

// Sheared, rotating layer velocities and a diffusivity that varies over
// the depth, as a stratified tidal flow has them.
void basin(int side, int kc) {
  ZRADD = 0.01f;
  ZRFAC = 1.0f;
  G = 9.81f;
  bench::ringed_basin(side, side, kc, 100.0f, [](int l) {
    HSTATIC(l) = 5.0f + 0.001f * static_cast<float>(l % 97);
    BELV(l) = -HSTATIC(l);
  });
  for (int l = 1; l <= LC; ++l) {
    HP(l) = HLPF(l) = HSTATIC(l);
    RHP(l) = 1.0f / HP(l);
    for (int k = 1; k <= KS; ++k) AB(l, k) = (1e-3f + 1e-4f * static_cast<float>(k)) * RHP(l);
  }
}

void set_velocities(int n) {
  const float c = std::cos(0.01f * static_cast<float>(n)), s = std::sin(0.01f * static_cast<float>(n));
  for (int k = 1; k <= KC; ++k) {
    const float z = (static_cast<float>(k) - 0.5f) / static_cast<float>(KC);
    for (int l = 1; l <= LC; ++l) {
      U(l, k) = 0.5f * c * z + 0.001f * static_cast<float>(l % 13);
      V(l, k) = 0.3f * s * z * z;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int side = quick ? 40 : 200, kc = 10;
  NSTEPREF = 744;
  DT = 60.0f;
  I2TLMODE = 1;
  IRESTRAN = I1DCHAN = 0;
  const double cells = double(side) * side * kc;
  for (const int idisp : {2, 3}) {
    const char* name = idisp == 2 ? "DISTENSVD" : "DISTENLU";
    IDISP = idisp;
    basin(side, kc);
    const int status = bench::run_in_scratch("bench_dispersion", true, [&] {
      for (const int threads : {1, 4}) {
        omp_set_num_threads(threads);
        allocate_analysis_fields();
        NSTEPS = 1000000;
        NDISPBEG = 2;
        N = 1;
        const double t = bench::time_of(quick ? 3 : 9, [idisp] {
          ++N;
          set_velocities(N);
          idisp == 2 ? DISTENSVD() : DISTENLU();
        });
        std::printf("%s step, %d thread(s): %.1f ns per cell-layer per call\n", name, threads,
                    t / cells * 1e9);
        // The last call: one step, then the end of the analysis.
        NSTEPS = N + 1;
        const double last = bench::time_of(1, [idisp] {
          ++N;
          idisp == 2 ? DISTENSVD() : DISTENLU();
        });
        std::printf("%s end of the analysis with its files, %d thread(s): %.1f ms\n", name, threads,
                    (last - t) * 1e3);
      }
      return 0;
    });
    if (status != 0) return status;
  }
  omp_set_num_threads(1);
  return 0;
}

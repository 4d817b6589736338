// Speed of the sand step and of the bed load.
//
// A basin of 200 x 200 water cells (100 m, inside a ring of closed cells)
// with 10 layers and two sand classes (0.2 and 0.4 mm), the van Rijn
// reference concentration with hiding, bed load by formula 1 on the
// downstream faces, the near-bed flow turning across the basin. CALSND is
// reported per cell-layer, class and call, BEDLOAD alone per cell and call,
// serial and on four threads. The step appends its log of negative values in
// a scratch folder.
//
// Usage: bench_sand [calls]   (default 20; "quick" runs 3 on a 40 x 40 basin)
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench_common.hpp"
#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/sediment_step.hpp"

namespace {

using namespace tamo;

constexpr int kKc = 10, kNsnd = 2;

void prepare_basin(int n) {
  NSED = 0, NSND = kNsnd, KB = 1;
  bench::ringed_basin(n, n, kKc, 100.0f, [](int l) { HSTATIC(l) = 3.0f, BELV(l) = -3.0f; });
  for (RArr1* a : {&SEDSVOL, &SEDSG, &SEDDIAM, &WSEDCL, &TCSURF0, &SHIELDS, &VRDDEP, &RSNDSUS}) a->allocate(kNsnd);
  for (IArr1* a : {&ISNDBL, &ISNDM2, &ISNDM6, &ISNDM7, &ISNDROUSE, &ISNDSUSF, &ISNDUST}) a->allocate(kNsnd);
  BLDCOEF.allocate(kNsnd, 7);
  for (int nx = 1; nx <= kNsnd; ++nx) {
    SEDDIAM(nx) = 2.0e-4f * nx, SEDSG(nx) = 2.65f, SEDSVOL(nx) = 1.0f / 2.65e6f;
    WSEDCL(nx) = 0.02f * nx, TCSURF0(nx) = 1.6e-4f * nx, SHIELDS(nx) = 0.05f, VRDDEP(nx) = 0.6f;
    ISNDBL(nx) = 1, ISNDM2(nx) = 1, ISNDM6(nx) = 1, ISNDSUSF(nx) = 4, RSNDSUS(nx) = 2.0f;
    const float coef[7] = {2.1f, 0, 1, 1, 0, 0, 0};
    for (int k = 1; k <= 7; ++k) BLDCOEF(nx, k) = coef[k - 1];
  }
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  TRANSW(7) = 1;
  IBEDLOAD = 1, IBLFACE = 0, IBEDLAYM = 1, NHINDSND = 0, CTE1 = 0.4f;
  DTSED = 10.0f, DTSEDI = 0.1f, S3TL = 1.0f, S2TL = 0.0f;
  for (int L = 2; L <= LA; ++L) {
    const float x = 0.01f * static_cast<float>(L % 613);
    HP(L) = 3.0f, RHP(L) = 1.0f / 3.0f;
    USTARBED(L) = USTSAND(L) = 0.03f + 0.005f * std::sin(x), BSTRSND(L) = USTSAND(L) * USTSAND(L);
    UBEDDIRX(L) = std::cos(x), UBEDDIRY(L) = std::sin(x);
    SEDRFAC(L) = 1.0f, SEDD50(L, 1) = 2.8e-4f, VRDBED(L, 1) = 0.6f, KBT(L) = 1;
    for (int K = 1; K <= kKc; ++K) U(L, K) = 0.5f * UBEDDIRX(L), V(L, K) = 0.5f * UBEDDIRY(L);
    for (int nx = 1; nx <= kNsnd; ++nx) {
      BEDVFRAC(L, 1, nx) = 0.5f, SNDB(L, 1, nx) = SNDB1(L, 1, nx) = 5.0e5f;
      for (int K = 1; K <= kKc; ++K) SND(L, K, nx) = SNDSAV(L, K, nx) = 20.0f;
    }
  }
}

template <class F>
double per_call(int calls, int threads, F f) {
  omp_set_num_threads(threads);
  return bench::time_of(calls, f);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int calls = quick ? 3 : (argc > 1 ? std::atoi(argv[1]) : 20);
  const int n = quick ? 40 : 200;
  return bench::run_in_scratch("bench_sand", true, [&] {
    prepare_basin(n);
    const double cells = static_cast<double>(LA - 1);
    const double step1 = per_call(calls, 1, [] { CALSND(); });
    const double step4 = per_call(calls, 4, [] { CALSND(); });
    auto bedload = [] {
      for (int nx = 1; nx <= kNsnd; ++nx)
        BEDLOAD(nx, nx, SEDDIAM(nx), 1.65f * G * SEDDIAM(nx), 1.0f / 2.65e6f);
    };
    const double bl1 = per_call(calls, 1, bedload) / kNsnd;
    const double bl4 = per_call(calls, 4, bedload) / kNsnd;
    const double cl = cells * kKc * kNsnd;
    std::printf("CALSND %dx%dx%d, %d classes: %.2f ns/cell-layer-class serial, %.2f on 4 threads\n", n, n, kKc,
                kNsnd, 1e9 * step1 / cl, 1e9 * step4 / cl);
    std::printf("BEDLOAD %dx%d, formula 1, downstream faces: %.2f ns/cell serial, %.2f on 4 threads\n", n, n,
                1e9 * bl1 / cells, 1e9 * bl4 / cells);
    return 0;
  });
}

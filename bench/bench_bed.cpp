// Speed of the bed-layer step and of the bed set-up.
//
// A basin of 200 x 200 water cells with 10 bed layers, one cohesive and one
// sand class and one toxic, every cell holding five layers of 5 cm; one cell
// in twenty has a top layer of 30 cm (split) and one in twenty a top layer
// of 3 mm (absorbed), so about 10% of the cells change their layers in each
// call. BEDLAYER runs on that bed, restored before every call, and the
// benchmark reports the time per cell-bed-layer and call, serial and on
// four threads; then one cold-start BEDINIT builds the bed of the same
// basin from class masses and writes its check and echo files (ms).
//
// Usage: bench_bed [calls]   (default 50; "quick" runs 3 on a 40 x 40 basin)
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_common.hpp"
#include "input/sat_files.hpp"
#include "sediment/bed.hpp"
#include "sediment/bedinit.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"

namespace {

using namespace tamo;
using Clock = std::chrono::steady_clock;

constexpr int kKb = 10;

void prepare_basin(int n) {
  NSED = NSND = NTOX = 1;
  KB = kKb;
  bench::rectangle_basin(n, n, 2);
  bench::link_dummy_cells();
  for (RArr1* a : {&SEDCON0, &SEDBCON0, &SEDSVOL, &SEDSG, &SEDDIAM, &ESURF0, &TCSURF0, &EROEXP, &VRDREF})
    a->allocate(2);
  for (IArr1* a : {&ISURFERO, &IMASSERO}) a->allocate(2);
  for (IArr1* a : {&ITOXICO, &ITOX43C, &ITXPOPT}) a->allocate(1);
  TXPCBD.allocate(2, 1);
  TXC2A.allocate(2, 1);
  for (int c = 1; c <= 2; ++c) SEDSG(c) = 2.65f, SEDSVOL(c) = 1.0f / 2.65e6f, TXPCBD(c, 1) = 1.0e-6f;
  size_initial_fields();
  TAUCRL.allocate(LC, kKb);
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  TRANSW(5) = TRANSW(6) = 1;
  TRANSW(7) = 0;
  IBEDLAYM = 1, HBNOM = 0.1f, ICONSOL = 0, TCONSOL = 0.0f, ISEDDIAG = 0;
  ISEDICO = 2, IBEDTHK = 0, BEDPOR0 = 0.4f, VRDPOR = BEDPOR0 / (1.0f - BEDPOR0);
  ISURFERO(1) = 1, IMASSERO(1) = 1;
  for (int l = 1; l <= LC; ++l) HP(l) = HSTATIC(l) = 2.0f, BELV(l) = -2.0f;
}

// Five layers of 5 cm at void ratio 1 in every cell, the top one thick in
// one cell in twenty and thin in another.
void layered_bed() {
  for (int L = 2; L <= LA; ++L) {
    for (int K = 1; K <= kKb; ++K) {
      const float h = K > 5 ? 0.0f : K < 5 ? 0.05f : L % 20 == 0 ? 0.3f : L % 20 == 10 ? 0.003f : 0.05f;
      HBED(L, K) = h;
      VRDBED(L, K) = h > 0.0f ? 1.0f : 0.0f;
      PORBED(L, K) = h > 0.0f ? 0.5f : 0.0f;
      SEDB(L, K, 1) = 0.3f * 1.325e6f * h;
      SNDB(L, K, 1) = 0.7f * 1.325e6f * h;
      TOXB(L, K, 1) = 2.0f * h;
      SEDBT(L, K) = SEDB(L, K, 1);
      SNDBT(L, K) = SNDB(L, K, 1);
      BEDVFRAC(L, K, 1) = 0.3f, BEDVFRAC(L, K, 2) = 0.7f;
    }
    KBT(L) = 5;
  }
}

// Median time (s) of one BEDLAYER call on the prepared bed.
double time_bedlayer(int calls, int threads) {
  omp_set_num_threads(threads);
  std::vector<double> t;
  for (int c = 0; c < calls; ++c) {
    layered_bed();
    const auto t0 = Clock::now();
    BEDLAYER();
    t.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return bench::median(t);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int calls = quick ? 3 : (argc > 1 ? std::atoi(argv[1]) : 50);
  const int n = quick ? 40 : 200;
  prepare_basin(n);
  const double cells = static_cast<double>(LA - 1) * kKb;
  const double serial = time_bedlayer(calls, 1);
  const double four = time_bedlayer(calls, 4);
  std::printf("BEDLAYER %dx%d, KB = %d, 10%% of cells changing: %.2f ns/cell-bed-layer serial, %.2f on 4 threads\n",
              n, n, kKb, 1e9 * serial / cells, 1e9 * four / cells);
  // One cold start of the bed from class masses, echo files included.
  double ms = 0.0;
  const int status = bench::run_in_scratch("bench_bed", true, [&] {
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= kKb; ++K) {
        SEDB(L, K, 1) = SEDB1(L, K, 1) = SEDBIC(L, K, 1) = K <= 5 ? 20000.0f : 0.0f;
        SNDB(L, K, 1) = SNDB1(L, K, 1) = SNDBIC(L, K, 1) = K <= 5 ? 50000.0f : 0.0f;
      }
    ms = 1e3 * bench::time_of(1, [] { BEDINIT(); });
    return 0;
  });
  std::printf("BEDINIT %dx%d, KB = %d, cold start with its files: %.1f ms\n", n, n, kKb, ms);
  return status;
}

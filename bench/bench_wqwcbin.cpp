// Speed of the water-column statistics of the water-quality binary result
// writer on a 200 x 200 basin of 10 layers with every result switch on and
// no output step: per call, the 36 water-column quantities (state averages
// and derived totals) of each cell and layer added to their sums and folded
// into their minima and maxima, and the 19 diurnal terms summed.
//
// Per thread count (1 and 4): the median time of one WWQWCBIN call, in ns
// per cell-layer. The sums after equal calls on 1 and 4 threads must agree
// to the bit; the program fails otherwise.
//
// Usage: bench_wqwcbin [quick]
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench_common.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "waterquality/wqout.hpp"

namespace {

void basin(int nx, int kc) {
  using namespace tamo;
  bench::rectangle_basin(nx, nx, kc);
  bench::equal_layers(kc);
  bench::link_dummy_cells();
  NWQV = 21;
  IWQZ = 1;
  DT = 60.0f;
  TUNIT = 86400.0f;
  TSOUTFAC = 86400.0f;
  IWQSRP = 1;
  IWQSI = 1;
  IWQMALG = 1;
  CCHLC = CCHLD = CCHLG = 0.01f;
  CCHLM = 0.02f;
  ANCC = ANCD = ANCG = 0.167f;
  CPPRM1 = 42.0f, CPPRM2 = 85.0f, CPPRM3 = 200.0f;
  KPO4P = KSAP = 0.1f;
  WQTAMSOL = 0.1f, WQTAMDO = 0.5f;
  WQO2C = WQO2CMP = WQO2CMR = 2.67f;
  for (RArr1* a : {&KDC, &KCD, &BMRC, &BMRD, &BMRG}) {
    a->allocate(1);
    (*a)(1) = 0.05f;
  }
  IWQZMAP.allocate(LC, KC);
  IWQZMAP = 1;
  WQWCO.allocate(LC, KC, 22);
  for (int nw = 1; nw <= 22; ++nw)
    for (int k = 1; k <= kc; ++k)
      for (int l = 2; l <= LA; ++l) WQWCO(l, k, nw) = 0.2f * nw + 0.0001f * static_cast<float>(l % 997 + k);
  for (int k = 1; k <= kc; ++k)
    for (int l = 2; l <= LA; ++l) {
      TEM(l, k) = 15.0f + 0.001f * static_cast<float>(l % 1000);
      SAL(l, k) = l % 2 == 0 ? 30.0f : 0.0f;
    }
  for (int l = 2; l <= LA; ++l) HP(l) = 2.0f;
  ISWQAVG = ISWQMIN = ISWQMAX = ISDIURDO = ISCOMP = 1;
  IWQTSDT = IWQDIUDT = 1000000;  // no output step during the timing
  ITNWQ = 2;
  LVC = 0;
  std::ofstream("LXLY.INP") << "h\nh\nh\nh\n";
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  const int nx = quick ? 70 : 200, kc = 10;
  return tamo::bench::run_in_scratch("bench_wqwcbin", true, [&] {
    basin(nx, kc);
    const double cells = static_cast<double>(nx) * nx * kc;
    std::printf("WWQWCBIN on %dx%d cells, %d layers (ns per cell-layer per call)\n", nx, nx, kc);
    std::printf("%8s %12s\n", "threads", "WWQWCBIN");
    std::vector<float> serial;
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      tamo::WQWCAVG0();
      tamo::WQDIUR0();
      tamo::WWQWCBIN();  // warm-up (and the headers on the first call)
      const double t = tamo::bench::time_of(quick ? 3 : 15, [] { tamo::WWQWCBIN(); });
      std::printf("%8d %12.1f\n", threads, t / cells * 1e9);
      // Equal calls from a reset on either thread count give equal sums.
      tamo::WQWCAVG0();
      tamo::WWQWCBIN();
      tamo::WWQWCBIN();
      const float* s = tamo::WCSUM.data();
      if (serial.empty()) {
        serial.assign(s, s + tamo::WCSUM.size());
      } else if (std::memcmp(serial.data(), s, serial.size() * sizeof(float)) != 0) {
        std::fprintf(stderr, "threaded sums differ from the serial ones\n");
        return 1;
      }
    }
    return 0;
  });
}

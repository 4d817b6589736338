// Speed of the sediment and toxic step itself.
//
// A basin of 200 x 200 water cells, 10 water layers over 4 bed layers, two
// cohesive classes and one sand class, one toxic, with the bed moving the
// depth (IPWFLOW = 1). The process routines it calls are replaced by doubles
// that do nothing, so the time is the step's own: bed state, erodibility,
// copies, grain statistics, stresses, top-layer update, fractions, the bed
// and depth update with the rescaling of every class, and toxic decay. The
// benchmark reports ns per cell-layer (water plus bed layers) per sediment
// step for the stress options 4 and 1, serial and on four threads.
//
// Usage: bench_sedtox_step [steps]   (default 20; "quick" runs 3 on a 40 x 40 basin)
#include <omp.h>

#include <cstdio>
#include <cstdlib>

#include "bench_common.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sedtox_members.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/sedtox.hpp"
#include "state/transport.hpp"

namespace {

using namespace tamo;

constexpr int kKc = 10, kKb = 4;

void prepare_basin(int n) {
  NSED = 2, NSND = 1, NTOX = 1;
  KB = kKb;
  bench::rectangle_basin(n, n, kKc);
  bench::link_dummy_cells();
  bench::equal_layers(kKc);
  const int nc = NSED + NSND;
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  TRANSW(1) = TRANSW(5) = TRANSW(6) = TRANSW(7) = 1;
  for (FArray<float, 1>* a : {&SEDSVOL, &SEDSG, &SEDDIAM, &ESURF0, &TCSURF0, &VRDREF}) a->allocate(nc);
  for (FArray<int, 1>* a : {&ISURFERO, &IMASSERO}) a->allocate(nc);
  TOXRATE.allocate(1, 4);
  TOXRATE(1, 1) = 1e-6f, TOXRATE(1, 3) = 1e-7f;
  ZBRSED.allocate(LC);
  TAUCRL.allocate(LC, kKb);
  for (int c = 1; c <= nc; ++c) SEDSG(c) = 2.65f, SEDSVOL(c) = 1.0f / 2.65e6f;
  SEDDIAM(3) = 2.0e-4f;
  ISURFERO(1) = 2, IMASSERO(1) = 1, ESURF0(1) = 1e-3f, TCSURF0(1) = 2e-4f, VRDREF(1) = 1.0f;
  CTE2P667 = 1.0f, COEFR4 = 4.0f, COEFR5 = 1e-6f;
  DT = 10.0f, N = 2, NSEDPER = 1, IPWFLOW = 1, IBEDLAYM = 1, ICONSOL = 0, NCALTOXB = 1000000;
  VRDPOR = 0.6667f;
  for (int L = 1; L <= LC; ++L) {
    HP(L) = 2.0f, RHP(L) = 0.5f, PBMASK(L) = 1.0f, WETMASK(L) = true, ZROUGH(L) = 1e-3f, ZBRSED(L) = 1e-3f;
    DXCELL(L) = DYCELL(L) = 100.0f, CELLAREA(L) = 1e4f, RCELLAREA(L) = 1e-4f;
    UCWGTE(L) = UCWGTW(L) = VCWGTN(L) = VCWGTS(L) = 1.0f;
    QQ(L, 0) = 1e-3f, U(L, 1) = 0.3f, V(L, 1) = 0.1f, UHDYE(L) = 0.4f * 200.0f, VHDXE(L) = 0.1f * 200.0f;
    KBT(L) = kKb;
    for (int K = 1; K <= kKb; ++K) {
      HBED(L, K) = HBED1(L, K) = 0.05f, VRDBED(L, K) = VRDBED1(L, K) = 1.0f, BDENBED(L, K) = 1800.0f;
      for (int c = 1; c <= NSED; ++c) SEDB(L, K, c) = SEDB1(L, K, c) = 2.0e4f;
      SNDB(L, K, 1) = SNDB1(L, K, 1) = 5.0e4f;
      TOXB(L, K, 1) = 1.0f;
    }
    ZBEDB(L) = -2.2f, BELV(L) = -2.0f;
    for (int K = 1; K <= kKc; ++K) SAL(L, K) = 30.0f, SED(L, K, 1) = SED(L, K, 2) = 10.0f, SND(L, K, 1) = 5.0f;
  }
  // Null members, except a cohesive double that moves the bed a little so
  // that the depth update has work.
  SedToxMembers& m = sedtox_members();
  m.CALSED = [] {
    for (int L = 2; L <= LA; ++L) QSBEDF(L) = 1e-9f, QWBEDF(L) = 1e-9f;
  };
  m.CALSND = [] {};
  m.TOXFLX = [](ToxGrid) {};
  m.BEDLAYER = [](io::Unit*) {};
  m.BEDCONS = [](const ConsolidationStep&) {};
  m.CALTOXB = [] {};
}

double time_step(int steps, int threads) {
  omp_set_num_threads(threads);
  return bench::time_of(steps, [] { SSEDTOX(2, 1); });
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int steps = quick ? 3 : (argc > 1 ? std::atoi(argv[1]) : 20);
  const int n = quick ? 40 : 200;
  prepare_basin(n);
  const double cells = static_cast<double>(LA - 1) * (kKc + kKb);
  for (int opt : {4, 1}) {
    ISEDSTRB = opt;
    const double serial = time_step(steps, 1);
    const double four = time_step(steps, 4);
    std::printf("SSEDTOX %dx%d, KC = %d, KB = %d, ISEDSTRB = %d: %.2f ns/cell-layer serial, %.2f on 4 threads\n",
                n, n, kKc, kKb, opt, 1e9 * serial / cells, 1e9 * four / cells);
  }
  return 0;
}

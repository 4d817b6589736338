// Speed of bed consolidation, bank erosion and the periodic bed files.
//
// A basin of 200 x 200 water cells with KB = 10 bed layers of mud and sand,
// every layer active, void ratios from 2 at the bottom to 6.5 at the top.
// BEDCONS runs the finite-strain option 2 with mud alone (uniform form) and
// with mud and sand (mixed form), and the time-scale option 1, on that bed
// restored before every call; reported in ns per cell-bed-layer and call,
// serial and on four threads. Then BANKEROS with 1000 pairs (us per call)
// and one BEDOUT event writing every bed text file (ms).
//
// Usage: bench_consolidation [calls]   (default 20; "quick" runs 2 on 40 x 40)
#include <omp.h>

#include <cstdio>
#include <cstdlib>

#include "bench_common.hpp"
#include "sediment/bank_erosion.hpp"
#include "sediment/consolidation.hpp"
#include "sediment/sediment.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/series.hpp"

namespace {

using namespace tamo;

constexpr int kKb = 10;
RArr2 g_vfc, g_vfs, g_d50;

void prepare(int n) {
  NSED = NSND = 1;
  NTOX = 0;
  KB = kKb;
  bench::rectangle_basin(n, n, 2);
  bench::link_dummy_cells();
  bench::equal_layers(2);
  DZIC.allocate(2);
  DZIC.fill(2.0f);
  for (RArr1* a : {&SEDSG, &SEDSVOL, &VRDDEP}) a->allocate(2);
  for (int c = 1; c <= 2; ++c) SEDSG(c) = 2.65f, SEDSVOL(c) = 1.0f / 2.65e6f, VRDDEP(c) = 8.0f;
  for (RArr2* a : {&HBED, &HBED1, &VRDBED, &VRDBED1, &VRDBED0, &PORBED, &PORBED1, &BDENBED, &SEDBT, &SNDBT,
                   &VDRBEDSED, &VDRBEDSND, &SDENBED, &g_vfc, &g_vfs, &g_d50})
    a->allocate(LC, kKb);
  for (RArr3* a : {&SEDB, &SNDB, &SEDB1, &SNDB1}) a->allocate(LC, kKb, 1);
  BEDVFRAC.allocate(LC, kKb, 2);
  QPWBED.allocate(LC, Dim(0, kKb));
  for (RArr1* a : {&QGWL, &QWBEDF, &ZBEDB, &HBEDT}) a->allocate(LC);
  for (RArr3* a : {&SED, &SND}) a->allocate(LC, 2, 1);
  for (RArr2* a : {&SEDFDTAP, &SEDFDTAN, &SNDFDTAP, &SNDFDTAN, &SEDFBANK, &SEDFCHAN, &SNDFBANK, &SNDFCHAN})
    a->allocate(LC, 1);
  for (int L = 1; L <= LC; ++L) HP(L) = 2.0f, CELLAREA(L) = 1.0e4f, RCELLAREA(L) = 1.0e-4f, KBT(L) = kKb;
  SIGREF = HYDKREF = 0.0f;
  VRDCOH = 8.0f, VRDCOH2 = 1.5f, TCONSOL = 86400.0f;
}

// Every layer 5 cm of solids-rich mud (share 0.8) and sand at its void ratio.
void layered_bed() {
  for (int K = 1; K <= kKb; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float e = 2.0f + 0.5f * static_cast<float>(K - 1);
      HBED(L, K) = HBED1(L, K) = 0.05f;
      VRDBED(L, K) = VRDBED1(L, K) = e;
      g_vfc(L, K) = BEDVFRAC(L, K, 1) = 0.8f;
      g_vfs(L, K) = BEDVFRAC(L, K, 2) = 0.2f;
      g_d50(L, K) = 2.0e-4f;
      VDRBEDSND(L, K) = 0.6f;
      VDRBEDSED(L, K) = (e - 0.2f * 0.6f) / 0.8f;
      SEDB(L, K, 1) = 0.8f * 2.65e6f * 0.05f / (1.0f + e);
      SNDB(L, K, 1) = 0.2f * 2.65e6f * 0.05f / (1.0f + e);
    }
}

double time_bedcons(int calls, int threads) {
  omp_set_num_threads(threads);
  const ConsolidationStep step{3600.0f, &g_vfc, &g_vfs, &g_d50};
  std::vector<double> t;
  for (int c = 0; c < calls; ++c) {
    layered_bed();
    t.push_back(bench::time_of(1, [&] { BEDCONS(step); }));
  }
  return bench::median(t);
}

void bank_pairs(int pairs, int n) {
  NBEPAIR = pairs;
  NBESER = 1;
  for (IArr1* a : {&IBEBANK, &JBEBANK, &IBECHAN, &JBECHAN, &NBESERP}) a->allocate(pairs);
  BESPLIT.allocate(pairs);
  for (RArr2* a : {&BESEDBK, &BESEDCH, &BESEDWC, &BESNDBK, &BESNDCH, &BESNDWC, &BETOXBK, &BETOXCH, &BETOXWC})
    a->allocate(pairs, 1);
  for (RArr1* a : {&BEVOLSBK, &BEVOLWBK, &BEVOLSCH, &BEVOLWCH, &BEVOLSWC, &BEVOLWWC}) a->allocate(pairs);
  for (int p = 1; p <= pairs; ++p) {
    const int i = 1 + (p * 7) % (n - 1), j = 1 + (p * 13) % n;
    IBEBANK(p) = i, JBEBANK(p) = j, IBECHAN(p) = i + 1, JBECHAN(p) = j;
    NBESERP(p) = 1, BESPLIT(p) = 1.0f;
  }
  for (RArr1* a : {&BESERT, &BESERT2}) a->allocate(Dim(0, 1));
  BESERT(1) = 1.0e-3f, BESERT2(1) = 0.5f;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int calls = quick ? 2 : (argc > 1 ? std::atoi(argv[1]) : 20);
  const int n = quick ? 40 : 200;
  prepare(n);
  const double cl = static_cast<double>(LA - 1) * kKb;
  struct Form {
    const char* what;
    int option, sand;
  };
  for (const Form& f : {Form{"finite strain, uniform", 2, 0}, Form{"finite strain, mixed", 2, 1},
                        Form{"time scale", 1, 1}}) {
    for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
    TRANSW(6) = 1, TRANSW(7) = f.sand;
    ICONSOL = f.option;
    const double serial = time_bedcons(calls, 1), four = time_bedcons(calls, 4);
    std::printf("BEDCONS %s %dx%d, KB = %d: %.2f ns/cell-bed-layer serial, %.2f on 4 threads\n", f.what, n, n, kKb,
                1e9 * serial / cl, 1e9 * four / cl);
  }
  TRANSW(6) = TRANSW(7) = 1;
  layered_bed();
  bank_pairs(1000, n);
  const double be = bench::time_of(quick ? 3 : 50, [] { BANKEROS(3600.0f); });
  std::printf("BANKEROS 1000 pairs: %.1f us per call\n", 1e6 * be);
  double ms = 0.0;
  const int status = bench::run_in_scratch("bench_consolidation", true, [&] {
    N = 10, DT = 60.0f, TUNIT = 86400.0f, TSTART = 0.0f, IDTDYN = 0;
    IBEDOUT = 1, IBEDBIN = 0, IBED1ST = 1;
    IBEDBDN = IBEDLAY = IBEDPOR = IBEDSED = IBEDSND = IBEDVDR = IBEDARD = 1;
    ms = 1e3 * bench::time_of(1, [] { BEDOUT(); });
    return 0;
  });
  std::printf("BEDOUT %dx%d, KB = %d, every file, first event: %.1f ms\n", n, n, kKb, ms);
  return status;
}

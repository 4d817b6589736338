// Speed of the toxic water-bed exchange and of the bed toxic step.
//
// A basin of 200 x 200 water cells, 10 water layers over 4 bed layers of
// 5 cm, two cohesive classes and one sand class, one toxic with both carbon
// phases, pore water rising through the bed and constant particle mixing.
// TOXFLX runs with settling, deposition, erosion and sand bed load on every
// face; CALTOXB runs on that bed in its single-precision path (with the
// correction by layer masses) and its double-precision path; the benchmark
// reports the time per cell-layer (water plus bed layers) and call, serial
// and on four threads.
//
// Usage: bench_toxics [calls]   (default 50; "quick" runs 3 on a 40 x 40 basin)
#include <omp.h>

#include <cstdio>
#include <cstdlib>

#include "bench_common.hpp"
#include "sediment/sediment.hpp"
#include "sediment/sedtox_members.hpp"
#include "state/sediment_step.hpp"
#include "state/sedtox.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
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
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 1;
  KBT.allocate(LC);
  for (RArr2* a : {&HBED, &PORBED, &DOCB, &POCB, &SEDBT}) a->allocate(LC, kKb);
  QPWBED.allocate(LC, Dim(0, kKb));
  SEDB.allocate(LC, kKb, NSED);
  SNDB.allocate(LC, kKb, NSND);
  FPOCB.allocate(LC, kKb, nc);
  TOXB.allocate(LC, kKb, 1);
  for (RArr3* a : {&TOXPFTB, &TOXFDB, &TOXCDB}) a->allocate(LC, kKb, 1);
  TOXPFB.allocate(LC, kKb, nc + 2, 1);
  TOX.allocate(LC, kKc, 1);
  for (RArr3* a : {&TOXPFTW, &TOXFDW, &TOXCDW}) a->allocate(LC, kKc, 1);
  TADFLUX.allocate(LC, 1);
  for (RArr1* a : {&CELLAREA, &TOXBWP, &TOXB2WP, &TOXW2BP, &TOXBWD, &TOXB2WD, &TOXW2BD, &TXBWAD1,
                   &TXB2WAD1, &TXW2BAD1, &TXBWAD2, &TXB2WAD2, &TXW2BAD2})
    a->allocate(LC);
  for (FArray<int, 1>* a : {&ITXPOPT, &ITOXBMIX, &IPMXOPT}) a->allocate(1);
  for (FArray<float, 1>* a : {&TOXBDIF, &TOXBMIX, &TOXBEX1, &TOXBEX2}) a->allocate(1);
  TXPCBD.allocate(nc, 1);
  TXC2A.allocate(2, 1);
  ITXPOPT(1) = 1;
  for (int c = 1; c <= nc; ++c) TXPCBD(c, 1) = 1e-4f;
  TXC2A(1, 1) = 0.01f, TXC2A(2, 1) = 0.02f;
  TOXBDIF(1) = 1e-9f, TOXBMIX(1) = 1e-6f, TOXBEX1(1) = 1e-9f, TOXBEX2(1) = 0.12f;
  ITOXALL = 1;
  DTTOXSUM = 600.0f;
  for (int L = 2; L <= LA; ++L) {
    HP(L) = 2.0f;
    WETMASK(L) = true;
    CELLAREA(L) = 100.0f;
    KBT(L) = kKb;
    TOXPFTW(L, 1, 1) = 0.3f, TOXFDW(L, 1, 1) = 0.6f, TOXCDW(L, 1, 1) = 0.1f;
    for (int K = 1; K <= kKb; ++K) {
      HBED(L, K) = 0.05f, PORBED(L, K) = 0.5f, DOCB(L, K) = 2.0f, POCB(L, K) = 3.0f;
      for (int c = 1; c <= NSED; ++c) SEDB(L, K, c) = 2.0e4f;
      SNDB(L, K, 1) = 5.0e4f;
      for (int c = 1; c <= nc; ++c) FPOCB(L, K, c) = 0.02f;
      QPWBED(L, K) = 1e-8f;
    }
  }
}

void reset_toxic() {
  for (int L = 2; L <= LA; ++L) {
    TOX(L, 1, 1) = 1.0f;
    for (int K = 1; K <= kKb; ++K) TOXB(L, K, 1) = 0.1f * K;
  }
}

// What the exchange reads beyond the bed step: water-column partition
// tables, the sediment fluxes of the step and the sand bed load.
void prepare_exchange() {
  const int nc = NSED + NSND;
  for (IArr2* a : {&ITXSWC}) a->allocate(nc, 1), a->fill(0);
  for (RArr2* a : {&TXPCWC, &TXP2WC}) a->allocate(nc, 1), a->fill(1e-3f);
  ITXC1.allocate(2, 1), ITXC1.fill(0);
  for (RArr2* a : {&TXC1A, &TXC1B}) a->allocate(2, 1), a->fill(0.01f);
  for (RArr1* a : {&RCELLAREA, &QSBEDF, &QWBEDF}) a->fill(0.0f);
  IBEDLOAD = 1, DTSED = 60.0f, DTSEDI = 1.0f / 60.0f, S3TL = 1.0f, S2TL = 0.0f, IBEDLAYM = 1, ITOXALL = 0;
  for (int L = 1; L <= LC; ++L) {
    RCELLAREA(L) = 1.0f / 100.0f, SUB(L) = SVB(L) = 1.0f, WETMASK(L) = true, RHP(L) = 0.5f;
    QSBEDF(L) = 1e-9f, QWBEDF(L) = -1e-9f;
    for (int K = 1; K <= kKc; ++K) {
      for (int c = 1; c <= NSED; ++c) SED(L, K, c) = 20.0f, SEDF(L, K - 1, c) = -1e-3f;
      SND(L, K, 1) = 10.0f, SNDF(L, K - 1, 1) = -2e-3f;
      DOCW(L, K) = 2.0f, POCW(L, K) = 1.0f;
      for (int c = 1; c <= nc; ++c) FPOCW(L, K, c) = 0.02f;
    }
    SEDF(L, 0, 1) = 5e-4f;
    QSBDLDX(L, 1) = 0.01f, QSBDLDY(L, 1) = -0.01f;
  }
}

double time_toxflx(int calls, int threads) {
  omp_set_num_threads(threads);
  std::vector<double> t;
  for (int c = 0; c < calls; ++c) {
    reset_toxic();
    t.push_back(bench::time_of(1, [] { TOXFLX(ToxGrid::Sigma); }));
  }
  return bench::median(t);
}

double time_caltoxb(int calls, int threads, int precision) {
  omp_set_num_threads(threads);
  ITOXB1 = precision, ITOXB2 = 1;
  std::vector<double> t;
  for (int c = 0; c < calls; ++c) {
    reset_toxic();
    t.push_back(bench::time_of(1, [] { CALTOXB(); }));
  }
  return bench::median(t);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int calls = quick ? 3 : (argc > 1 ? std::atoi(argv[1]) : 50);
  const int n = quick ? 40 : 200;
  prepare_basin(n);
  const double cells = static_cast<double>(LA - 1) * (kKc + kKb);
  prepare_exchange();
  const double flx1 = time_toxflx(calls, 1), flx4 = time_toxflx(calls, 4);
  std::printf("TOXFLX %dx%d, KC = %d, KB = %d, with bed load: %.2f ns/cell-layer serial, %.2f on 4 threads\n", n, n,
              kKc, kKb, 1e9 * flx1 / cells, 1e9 * flx4 / cells);
  for (int precision : {0, 1}) {
    const double serial = time_caltoxb(calls, 1, precision);
    const double four = time_caltoxb(calls, 4, precision);
    std::printf("CALTOXB %dx%d, KC = %d, KB = %d, %s: %.2f ns/cell-layer serial, %.2f on 4 threads\n", n, n,
                kKc, kKb, precision == 1 ? "double precision" : "single precision, corrected",
                1e9 * serial / cells, 1e9 * four / cells);
  }
  return 0;
}

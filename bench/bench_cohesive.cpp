// Speed of the cohesive sediment step.
//
// A basin of 200 x 200 water cells with 10 layers, two cohesive classes,
// random concentrations, currents, turbulence and bed stresses, erosion and
// deposition on, and the anti-diffusive correction on. CALSED runs on that
// state, restored before every call, with settling law 1 (concentration
// only) and law 4 (concentration and shear), serial and on four threads,
// and CALSED_PAR(4) on four threads; the benchmark reports the time per
// cell-layer, class and call.
//
// Usage: bench_cohesive [calls]   (default 20; "quick" runs 2 on a 40 x 40 basin)
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

namespace {

using namespace tamo;
using Clock = std::chrono::steady_clock;

constexpr int kKc = 10;
constexpr int kNsed = 2;

unsigned seed = 2024u;
float rnd() {
  seed = seed * 1664525u + 1013904223u;
  return (seed >> 8) / float(1u << 24);
}

void prepare_basin(int n) {
  NSED = kNsed, NSND = 0, NTOX = 0, KB = 1;
  bench::rectangle_basin(n, n, kKc);
  bench::link_dummy_cells();
  bench::equal_layers(kKc);
  DZIC.allocate(kKc);
  DZIG.allocate(Dim(0, kKc));
  for (int K = 1; K <= kKc; ++K) DZIC(K) = 1.0f / DZC(K);
  for (int K = 1; K < kKc; ++K) DZIG(K) = 1.0f / (0.5f * (DZC(K) + DZC(K + 1)));
  for (FArray<float, 1>* a : {&SEDSG, &WSEDCL, &TAUDEP, &ESURF0, &TCSURF0, &EROEXP, &SED40H, &VRDDEP}) a->allocate(kNsed);
  for (FArray<int, 1>* a : {&ICOHF9, &IDEPOPT, &ISURFERO}) a->allocate(kNsed);
  for (int ns = 1; ns <= kNsed; ++ns) {
    SEDSG(ns) = 2.65f, WSEDCL(ns) = 1.0e-4f * ns, TAUDEP(ns) = 0.15f, EROEXP(ns) = 1.5f, VRDDEP(ns) = 2.0f;
    ISURFERO(ns) = 1, IDEPOPT(ns) = 0;
  }
  for (int c = 0; c <= 8; ++c) TRANSW(c) = CLASSOPT(c) = 0;
  TRANSW(6) = 1, CLASSOPT(6) = 1;
  CTE1 = 0.4f, CTE2P667 = 3.5f;
  DTSED = 60.0f, DTSEDI = 1.0f / 60.0f, SEDMIXGM = 1.0e4f, FOURBYPI = 4.0f / 3.14159265f;
  for (int L = 1; L <= LC; ++L) {
    HP(L) = 2.0f + rnd(), RHP(L) = 1.0f / HP(L);
    PBMASK(L) = 1.0f, KBT(L) = 1, SEDRFAC(L) = 1.0f, CCVFAC(L) = 1.0f, ZROUGH(L) = 0.01f;
    QQ(L, 0) = 0.01f * rnd(), QQ(L, 1) = 0.01f * rnd();
    BSTRCOH(L) = TAUBED(L) = QQ(L, 0) / CTE2P667 * 80.0f;
    TAUCRSURFA(L, 1) = 0.2f, TAUCRMASSA(L, 1) = 1.0f, ERATESURFA(L, 1) = 0.01f, ERATEMASSA(L, 1) = 0.1f;
    VRDBED(L, 1) = 1.0f, VFRCOH(L, 1) = 1.0f;
    for (int K = 1; K <= kKc; ++K) {
      U(L, K) = 0.5f * rnd() * K / kKc, V(L, K) = 0.3f * rnd() * K / kKc;
      if (K < kKc) AV(L, K) = 1.0e-3f * rnd();
    }
    for (int ns = 1; ns <= kNsed; ++ns) BEDVFRAC(L, 1, ns) = 0.5f;
  }
}

std::vector<float> sed0;

// Concentrations, bed masses and the driver's start copy of a fresh step.
void fresh_state() {
  if (sed0.empty()) {
    for (int ns = 1; ns <= kNsed; ++ns)
      for (int K = 1; K <= kKc; ++K)
        for (int L = 1; L <= LC; ++L) sed0.push_back(10.0f + 490.0f * rnd());
  }
  std::size_t i = 0;
  for (int ns = 1; ns <= kNsed; ++ns)
    for (int K = 1; K <= kKc; ++K)
      for (int L = 1; L <= LC; ++L) SED(L, K, ns) = SEDSAV(L, K, ns) = sed0[i++];
  for (int ns = 1; ns <= kNsed; ++ns)
    for (int L = 1; L <= LC; ++L) SEDB(L, 1, ns) = 1000.0f;
  QSBEDF.fill(0.0f);
  QWBEDF.fill(0.0f);
}

// Median time (s) of one call of the step.
template <class F>
double time_step(int calls, int threads, F step) {
  omp_set_num_threads(threads);
  std::vector<double> t;
  for (int c = 0; c < calls; ++c) {
    fresh_state();
    const auto t0 = Clock::now();
    step();
    t.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return bench::median(t);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int calls = quick ? 2 : (argc > 1 ? std::atoi(argv[1]) : 20);
  const int n = quick ? 40 : 200;
  return bench::run_in_scratch("bench_cohesive", false, [&] {
    prepare_basin(n);
    const double work = static_cast<double>(LA - 1) * kKc * kNsed;
    for (int law : {1, 4}) {
      ISETVEL = law;
      const double serial = time_step(calls, 1, [] { CALSED(); });
      const double four = time_step(calls, 4, [] { CALSED(); });
      const double par = time_step(calls, 4, [] { CALSED_PAR(4); });
      std::printf(
          "CALSED %dx%dx%d, NSED = %d, ISETVEL = %d, correction on: %.2f ns/cell-layer/class serial, %.2f on 4 "
          "threads; CALSED_PAR(4) on 4 threads %.2f\n",
          n, n, kKc, kNsed, law, 1e9 * serial / work, 1e9 * four / work, 1e9 * par / work);
    }
    return 0;
  });
}

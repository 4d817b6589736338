// Speed of the transport-only mode on a 200 x 200 basin of 10 layers with
// an east and a west elevation boundary.
//
// 1. ADJMMT with random period flows and 200 relaxation sweeps (tolerance 0):
//    the median call in ns per cell per sweep (the call includes the
//    diagnostic file and both reports), serial and with 4 threads.
// 2. The loop's own work per transport step (depth shift and interpolation,
//    open-boundary salinity; the transport step replaced by a no-op), from
//    two runs of RESTRANRUN that differ only in their step count, in ns per
//    cell-layer per step.
//
// Usage: bench_restran [quick]
#include <omp.h>

#include <cstdio>
#include <random>
#include <string>

#include "bench_common.hpp"
#include "linkage/restran_work.hpp"
#include "linkage/restranrun.hpp"
#include "platform/units.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/forcing.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/residual.hpp"

namespace {

using namespace tamo;

void no_transport(int, int) {}

// The basin, its boundary lists (columns 2 and ni + 1, every row) and the
// coefficients of this run mode.
void setup(int n, int kc) {
  bench::ringed_basin(n, n, kc, 100.0f, [](int l) {
    HSTATIC(l) = 2.0f;
    BELV(l) = -2.0f;
  });
  NELE = NELW = n;
  NELN = NELS = 0;
  for (IArr1* a : {&LELE, &LELW, &LELN, &LELS}) a->allocate(n);
  for (int j = 1; j <= n; ++j) {
    LELW(j) = LIJMAP(2, j + 1);
    LELE(j) = LIJMAP(n + 1, j + 1);
    PBMASK(LELW(j)) = PBMASK(LELE(j)) = 0.0f;
  }
  NOBE = NOBW = 0;
  IRESTRAN = 1;
  set_initial_surface_system();
  size_restran_work();
  TREFPER = 3600.0f;
  NLOGPER = 50;
  NSTEPREF = 100;
  RPADJ = 1.8f;
}

// Random flows of the two periods and a small depth change.
void random_periods() {
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> q(-5.0f, 5.0f), dh(-0.01f, 0.01f);
  for (int L = 1; L <= LC; ++L) {
    UHDYE(L) = UHDY1E(L) = VHDXE(L) = VHDX1E(L) = 0.0f;
    for (int K = 1; K <= KC; ++K) {
      const bool u = L >= 2 && L <= LA && FCONDU(L) > 0, v = L >= 2 && L <= LA && FCONDV(L) > 0;
      UHDY(L, K) = u ? q(gen) : 0.0f;
      UHDY1(L, K) = u ? q(gen) : 0.0f;
      VHDX(L, K) = v ? q(gen) : 0.0f;
      VHDX1(L, K) = v ? q(gen) : 0.0f;
      UHDYE(L) += UHDY(L, K) * DZC(K);
      UHDY1E(L) += UHDY1(L, K) * DZC(K);
      VHDXE(L) += VHDX(L, K) * DZC(K);
      VHDX1E(L) += VHDX1(L, K) * DZC(K);
    }
    restran_work.HSTART(L) = 2.0f;
    HLPF(L) = 2.0f + dh(gen);
  }
}

// A "RESTRAN.INP" of two periods of still water 2 m deep.
void write_restran(int kc) {
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  io::open(98, "RESTRAN.INP", fresh);
  io::Unit& u = *io::find(98);
  std::string layers;
  for (int k = 1; k <= kc; ++k) layers += "  0.0000E+00";
  for (int p = 0; p < 2; ++p)
    for (int L = 2; L <= LA; ++L) {
      u.write_line("  2.0000E+00  2.0000E+00  0.0000E+00");
      for (int r = 0; r < 5; ++r) u.write_line(layers);
      u.write_line(layers.substr(0, 12 * std::max(kc - 1, 1)));
    }
  io::close(98);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::quick_run(argc, argv);
  const int n = quick ? 40 : 200, kc = 10, sweeps = quick ? 20 : 200;
  return bench::run_in_scratch("bench_restran", true, [&] {
    setup(n, kc);
    RSQTOLADJ = 0.0f;
    MAXITADJ = sweeps;
    const double cells = static_cast<double>(n) * n;
    std::printf("ADJMMT on %dx%dx%d, %d sweeps (ns per cell per sweep)\n", n, n, kc, sweeps);
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      const double t = bench::time_of(quick ? 1 : 5, [] {
        random_periods();
        P.fill(0.0f);
        ADJMMT();
      });
      std::printf("  threads %d: %10.2f\n", threads, t / (cells * sweeps) * 1e9);
    }

    // The loop's own work per step.
    write_restran(kc);
    restran_members = {no_transport, nullptr};
    IRESAVG = 0;
    IRTOPT = 1;
    ISHOWSW = IEXTREM = 0;
    NLOGPER = 100000;
    NSTEPREF = 200000;
    MAXITADJ = 1;
    const int s1 = 0, s2 = quick ? 200 : 2000;
    auto run = [](int steps) {
      NSTEPS = steps;
      return bench::time_of(3, [] { RESTRANRUN(); });
    };
    std::printf("RESTRANRUN loop work per step (ns per cell-layer per step)\n");
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      const double t = (run(s2) - run(s1)) / (s2 - s1);
      std::printf("  threads %d: %10.3f\n", threads, t / (cells * kc) * 1e9);
    }
    restran_members = {};
    return 0;
  });
}

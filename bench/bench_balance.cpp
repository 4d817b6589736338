// Speed of the two-time-level balance on a 200 x 200 basin of 10 layers
// with four boundary lists of 200 cells and 10 sources: the per-pass
// stages 3A + 2 + 4 in ns per cell-layer per pass, together and each on its
// own (serial: the stages do not thread), and one period opening plus one
// report in ms.
//
// Usage: bench_balance [quick]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/analysis.hpp"
#include "bench_common.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/balance.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"

int main(int argc, char** argv) {
  using namespace tamo;
  const bool quick = tamo::bench::quick_run(argc, argv);
  const int nx = quick ? 60 : 200, ny = nx, kc = 10;
  bench::rectangle_basin(nx, ny, kc);
  DZC.allocate(kc);
  Z.allocate(Dim(0, kc));
  Z(0) = 0.0f;
  for (int k = 1; k <= kc; ++k) DZC(k) = 1.0f / kc, Z(k) = float(k) / kc;
  for (int l = 1; l <= LC; ++l) {
    CELLAREA(l) = 1.0e4f;
    PBMASK(l) = SCONC(l) = 1.0f;
    HP(l) = H1P(l) = H2P(l) = 5.0f + 0.001f * (l % 97);
    for (int k = 1; k <= kc; ++k) {
      U(l, k) = V(l, k) = 0.1f * std::sin(0.01f * (l + k));
      UHDY2(l, k) = VHDX2(l, k) = 10.0f * U(l, k);
      SAL(l, k) = SAL1(l, k) = 30.0f - k;
      if (k <= KS) AV(l, k) = AB(l, k) = 1e-3f;
      BUOY(l, k) = 1e-3f * k;
    }
  }
  // Four boundary lists of up to 200 cells.
  const int nb = std::min(200, nx);
  NOBS = NOBW = NOBE = NOBN = nb;
  for (FArray<int, 1>* a : {&LOBS, &LOBW, &LOBE, &LOBN}) a->allocate(nb);
  for (int i = 1; i <= nb; ++i) {
    LOBS(i) = LIJMAP(i, 1), LOBN(i) = LIJMAP(i, ny);
    LOBW(i) = LIJMAP(1, i), LOBE(i) = LIJMAP(nx, i);
  }
  NQSIJ = 10;
  LQS.allocate(NQSIJ);
  NSERQS.allocate(NQSIJ, Dim(0, NCMAX));
  QSS.allocate(kc, NQSIJ);
  CQS.allocate(kc, NQSIJ, NCMAX);
  QSSERFAC.allocate(NQSIJ);
  QSWFAC.allocate(NQSIJ);
  QSERT.allocate(kc, Dim(0, 1));
  CSERT.allocate(kc, Dim(0, 1), NCMAX);
  for (int n = 1; n <= NQSIJ; ++n) LQS(n) = LIJMAP(5 * n, 5), QSS(1, n) = 1.0f, QSSERFAC(n) = 1.0f, QSWFAC(n) = 1.0f;
  TRANSW(1) = 1;
  IBALSW = 1;
  I2TLMODE = 1;
  GI = 1.0f / G;
  GBUOYNOW = G;
  DT = 30.0f;
  NBALCNT = 1;
  IBAL1ST = 1;
  NLOGPER = 1000000;
  BAL2T1();
  const double cells = double(LA - 1) * kc;
  const double t = bench::time_of(15, [] {
    BAL2T3A();
    BAL2T2();
    BAL2T4();
  });
  std::printf("BAL2T3A + BAL2T2 + BAL2T4 on %dx%dx%d: %.3f ns per cell-layer per pass\n", nx, ny, kc,
              t / cells * 1e9);
  const double t3a = bench::time_of(15, [] { BAL2T3A(); });
  const double t2 = bench::time_of(15, [] { BAL2T2(); });
  const double t4 = bench::time_of(15, [] { BAL2T4(); });
  std::printf("  of which BAL2T3A %.3f, BAL2T2 %.3f, BAL2T4 %.3f\n", t3a / cells * 1e9, t2 / cells * 1e9,
              t4 / cells * 1e9);
  NLOGPER = 1;
  const double r = bench::time_of(5, [] {
    NBALCNT = 1;
    BAL2T1();
    BAL2T5();
  });
  std::printf("one opening and one report: %.2f ms\n", r * 1e3);
  io::close_all();
  return 0;
}

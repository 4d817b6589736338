// Forcing work of one pass on a 200 x 200 grid of 10 layers: the series
// updates, the volume sources of 20 point sources and 4 structures, one
// wind and one atmospheric series with the surface stress, and the full
// surface heat balance with short-wave penetration, with and without the
// bed heat step (which rewrites "TEMBINIT.OUT" at every call). Prints ns
// per cell-layer per pass, serial and on 4 threads, in a temporary folder.
#include <omp.h>

#include <algorithm>
#include <cstdio>

#include "bench_common.hpp"
#include "forcing/forcing.hpp"
#include "platform/clock.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"

namespace {

using namespace tamo;

constexpr int kSide = 200;
constexpr int kLayers = 10;
constexpr int kPoints = 1000;  // series points, ten minutes apart

void heads(IArr1& npt, RArr1& tfac, RArr1& tadd, IArr1& ptr, RArr2& time) {
  npt.allocate(1);
  tfac.allocate(1);
  tadd.allocate(1);
  ptr.allocate(1);
  time.allocate(kPoints, 1);
  npt(1) = kPoints;
  tfac(1) = 1.0f;
  ptr(1) = 1;
  for (int m = 1; m <= kPoints; ++m) time(m, 1) = 600.0f * static_cast<float>(m - 1);
}

void build_model() {
  bench::rectangle_basin(kSide, kSide, kLayers);
  bench::equal_layers(KC);
  DZIC.allocate(KC);
  Z.allocate(Dim(0, KC));
  for (int k = 1; k <= KC; ++k) {
    DZIC(k) = static_cast<float>(KC);
    Z(k) = static_cast<float>(k) / KC;
  }
  LNCELL(1) = LNCELL(LC) = LC;
  for (int L = 2; L <= LA; ++L) LCTYPE(L) = 5;
  for (int L = 1; L <= LC; ++L) {
    HP(L) = 3.0f + 0.001f * static_cast<float>(L % 97);
    RHP(L) = 1.0f / HP(L);
    BELV(L) = -HP(L);
    CELLAREA(L) = 1.0e4f;
    SUB(L) = SVB(L) = 1.0f;
    ROTEU(L) = ROTNV(L) = 1.0f;
    WINDFAC(L) = 1.0f;
    for (int k = 1; k <= KC; ++k) {
      TEM(L, k) = 12.0f + 0.1f * static_cast<float>(k);
      U(L, k) = 0.2f;
      V(L, k) = 0.1f;
    }
  }
  for (RArr1* a : {&ATMPRES, &AIRTEM, &RAINFLX, &EVAPFLX, &SOLRAD, &VAPSAT, &RELHUM, &VAPRES, &CLOUDCOV, &CEVAP,
                   &CSENS, &WINDSPD, &TAUSX, &TAUSY, &ICECOVF, &TEMB})
    a->allocate(LC);
  NTEMBL = 4;
  TEMBL.allocate(LC, 8);
  for (int L = 1; L <= LC; ++L) {
    TEMB(L) = 8.0f;
    for (int k = 1; k <= 8; ++k) TEMBL(L, k) = 10.0f;
  }

  // Series: none of concentration, pressure, vegetation; one wind and one
  // atmospheric series.
  NCMAX = 4;
  NCSER.allocate(NCMAX);
  NCTOX.allocate(1);
  NCSED.allocate(1);
  NCSND.allocate(1);
  CSERT.allocate(KC, Dim(0, 1), NCMAX);
  MCSER.allocate(1, NCMAX);
  CQWRSERT.allocate(Dim(0, 1), NCMAX);
  QWRSERT.allocate(Dim(0, 1));
  GWSERT.allocate(Dim(0, 1));
  QSERT.allocate(KC, Dim(0, 1));
  ICESERT.allocate(Dim(0, 1));
  NWSER = 1;
  heads(WSERNPT, WSERTFAC, WSERTADD, WSERPTR, WSERTIME);
  WSERSPD.allocate(kPoints, 1);
  WSERDIR.allocate(kPoints, 1);
  IWNDCNV.allocate(1);
  for (int m = 1; m <= kPoints; ++m) {
    WSERSPD(m, 1) = 4.0f + static_cast<float>(m % 7);
    WSERDIR(m, 1) = static_cast<float>((37 * m) % 360);
  }
  NWNDMAP = 1;
  WMAPTBEG.allocate(1);
  WMAPTEND.allocate(1);
  WNDWT.allocate(LC, 1, 1);
  WNDWT.fill(1.0f);
  NASER = 1;
  heads(ASERNPT, ASERTFAC, ASERTADD, ASERPTR, ASERTIME);
  for (RArr2* a : {&ASERPATM, &ASERTAIR, &ASERTWET, &ASERRAIN, &ASEREVAP, &ASERSOLR, &ASERCLD}) a->allocate(kPoints, 1);
  IASERRH.allocate(1);
  IASERRH(1) = 1;
  for (int m = 1; m <= kPoints; ++m) {
    ASERPATM(m, 1) = 1010.0f;
    ASERTAIR(m, 1) = 10.0f + static_cast<float>(m % 5);
    ASERTWET(m, 1) = 0.7f;
    ASERRAIN(m, 1) = 1e-8f;
    ASEREVAP(m, 1) = 2e-8f;
    ASERSOLR(m, 1) = 300.0f;
    ASERCLD(m, 1) = 0.4f;
  }
  ATMWT.allocate(LC, 1);
  ATMWT.fill(1.0f);
  WNDCOF1 = WNDCOF2 = -1.3f;
  TRANSW(2) = 1;
  CLASSOPT(2) = 1;
  HTXOPT = 0;
  HTXCOF1 = 0.5f;
  HTXCOF2 = 3.0f;
  HTXCOF3 = 0.45f;
  BEDHTX1 = 2.0f;
  BEDHTX2 = 0.002f;
  BEDHTX3 = 3.0e-7f;

  // 20 point sources and 4 structures with 2-point rating tables.
  NQSIJ = 20;
  for (IArr1* a : {&IQSIJ, &JQSIJ, &LQS}) a->allocate(NQSIJ);
  QSSERFAC.allocate(NQSIJ);
  QSWFAC.allocate(NQSIJ);
  QSS.allocate(KC, NQSIJ);
  NSERQS.allocate(NQSIJ, Dim(0, NCMAX));
  for (int n = 1; n <= NQSIJ; ++n) {
    IQSIJ(n) = 10 * n;
    JQSIJ(n) = 5 + 9 * n;
    LQS(n) = LIJMAP(IQSIJ(n), JQSIJ(n));
    QSWFAC(n) = 1.0f;
    for (int k = 1; k <= KC; ++k) QSS(k, n) = (n % 2 ? 1.0f : -1.0f) * DZC(k);
  }
  NQCTL = 4;
  NQCTLTAB = 1;
  for (IArr1* a : {&ICTLUP, &JCTLUP, &ICTLDN, &JCTLDN, &ICTLKIND, &NCTLTAB, &ICTLWOPT}) a->allocate(NQCTL);
  QCTL.allocate(KC, NQCTL);
  QCTLREL.allocate(KC, NQCTL);
  QCTLWFAC.allocate(NQCTL);
  for (int n = 1; n <= NQCTL; ++n) {
    ICTLUP(n) = 50 * n - 20;
    JCTLUP(n) = 100;
    ICTLDN(n) = ICTLUP(n) + 1;
    JCTLDN(n) = 100;
    NCTLTAB(n) = 1;
    QCTLWFAC(n) = 1.0f;
    HP(LIJMAP(ICTLUP(n), 100)) = 3.5f;
  }
  MQCTL.allocate(1);
  MQCTL(1) = 2;
  for (RArr1* a : {&HUPADD, &HUPFAC, &HDWADD, &HDWFAC, &QCTLRLX}) a->allocate(1);
  HUPFAC(1) = HDWFAC(1) = 1.0f;
  HUPTAB.allocate(2, 1);
  HDWTAB.allocate(2, 1);
  HUPTAB(2, 1) = 10.0f;
  QCTLTAB.allocate(2, 2, KC, 1);
  for (int k = 1; k <= KC; ++k) QCTLTAB(2, 1, k, 1) = 1.0f;

  DT = 60.0f;
  N = -1;
  CALTSWIND();
}

// ns per cell-layer per pass of the forcing calls over `passes` passes.
double time_passes(int passes) {
  const double t0 = monotonic_seconds();
  for (int p = 0; p < passes; ++p) {
    ++N;
    CSERTUPD(2);
    CALVEGTS(2);
    CALQSRC(2);
    CALTSWIND();
    CALHTEX(2);
  }
  const double s = monotonic_seconds() - t0;
  return s * 1e9 / (static_cast<double>(kSide) * kSide * kLayers * passes);
}

}  // namespace

int main() {
  return bench::run_in_scratch("tamo_bench_forcing", false, [] {
    build_model();
    N = 0;
    for (int bed = 1; bed >= 0; --bed) {
      I2TLMODE = bed ? 1 : 2;  // the two-level mode 1 takes a bed step in every pass
      for (int threads : {1, 4}) {
        omp_set_num_threads(threads);
        time_passes(2);  // warm up
        double best = 1e30;
        for (int r = 0; r < 3; ++r) best = std::min(best, time_passes(10));
        std::printf("forcing pass %s bed step, %d thread%s: %.2f ns per cell-layer\n", bed ? "with" : "without",
                    threads, threads > 1 ? "s" : "", best);
      }
    }
    return 0;
  });
}

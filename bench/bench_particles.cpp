// Speed of the drifter and residual-particle trackers.
//
// On a 200 x 200 basin of 10 layers with a smooth steady circulation and
// particles released in every cell, four releases active: one tracking call
// of LRPDTRK (explicit, ILRPD 1, and linearly implicit, 2) and of GLMRES
// (3), in ns per particle per step on 1 and 4 threads; the end of run of
// GLMRES (binning, the filling of every layer of each release and of the
// average, the vector files) in ms; and DRIFTER with 10,000 drifters, in ns
// per drifter per step. The files go to a scratch folder.
//
// Usage: bench_particles [quick]
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "analysis/analysis.hpp"
#include "bench_common.hpp"
#include "state/analysis.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"

namespace {

using namespace tamo;

// A steady circulation: face velocities of a few cm/s to 0.3 m/s varying
// smoothly over the basin and with depth, a weak vertical velocity, 5 m of
// water at both levels.
void circulation() {
  for (int l = 1; l <= LC; ++l) {
    HP(l) = H1P(l) = HLPF(l) = 5.0f;
    RHP(l) = 0.2f;
  }
  for (int l = 2; l <= LA; ++l) {
    const float x = 0.05f * static_cast<float>(IL(l)), y = 0.03f * static_cast<float>(JL(l));
    for (int k = 1; k <= KC; ++k) {
      const float depth = 0.5f + 0.5f * static_cast<float>(k) / static_cast<float>(KC);
      U(l, k) = U1(l, k) = SUB(l) * 0.3f * depth * std::sin(x) * std::cos(y);
      V(l, k) = V1(l, k) = SVB(l) * 0.3f * depth * std::cos(x) * std::sin(y);
    }
    for (int k = 1; k < KC; ++k) W(l, k) = W1(l, k) = 1e-4f * std::sin(x + y);
  }
}

void particles(int ilrpd, int releases) {
  ILRPD = ilrpd;
  NLRPDREL = releases;
  ILRPDMIN = JLRPDMIN = 1;
  ILRPDMAX = ICOLS;
  JLRPDMAX = JROWS;
  NSTEPREF = 100;
  TREFPER = DT * static_cast<float>(NSTEPREF);
  NLRPDBEG.allocate(releases);
  NLRPDBEG.fill(1);  // every release active from the first call
  ILRPD1ST = 1;
  ILMVOUT = 1;
  NVCNVSEC = 0;
  allocate_analysis_fields();
}

int run(bool quick) {
  const int side = quick ? 30 : 200, kc = quick ? 4 : 10, releases = 4;
  bench::ringed_basin(side, side, kc, 100.0f, [](int l) {
    HSTATIC(l) = 5.0f;
    BELV(l) = -5.0f;
  });
  DT = 10.0f;
  IDTDYN = 0;
  circulation();
  const int reps = quick ? 3 : 11;
  for (const int ilrpd : {1, 2, 3}) {
    particles(ilrpd, releases);
    NSTEPS = 1 << 30;
    N = 1;
    if (ilrpd <= 2) LRPDTRK(); else GLMRES();  // seeds and starts the releases
    const double count = static_cast<double>(NLRPD) * kc * releases;
    for (const int threads : {1, 4}) {
      omp_set_num_threads(threads);
      const double t = bench::time_of(reps, [ilrpd] {
        ++N;
        if (ilrpd <= 2) LRPDTRK(); else GLMRES();
      });
      std::printf("%s ILRPD = %d, %d thread(s): %.1f ns per particle per step (%.0f particles)\n",
                  ilrpd <= 2 ? "LRPDTRK" : "GLMRES", ilrpd, threads, t / count * 1e9, count);
    }
    if (ilrpd == 3) {
      // Time sums as if the releases had run their whole period near where
      // they are now, so that every layer has binned data to fill from.
      for (RArr3* a : {&XSLA, &YSLA, &ZSLA}) {
        const RArr3& x = a == &XSLA ? XLA : a == &YSLA ? YLA : ZLA;
        for (std::size_t i = 0; i < a->size(); ++i) a->data()[i] = static_cast<float>(NSTEPREF + 1) * x.data()[i];
      }
      // The end of run works on the positions in place: from a copy each time.
      const RArr3 x0 = XLA, y0 = YLA, z0 = ZLA, sx = XSLA, sy = YSLA, sz = ZSLA;
      for (const int threads : {1, 4}) {
        omp_set_num_threads(threads);
        const double t = bench::time_of(quick ? 1 : 3, [&] {
          XLA = x0, YLA = y0, ZLA = z0, XSLA = sx, YSLA = sy, ZSLA = sz;
          N = NSTEPS;
          GLMRES();
        });
        std::printf("GLMRES end of run, %d thread(s): %.1f ms\n", threads, t * 1e3);
      }
    }
  }

  // Drifters scattered over the basin and its layers.
  IDRIFT = 1;
  NDRIFT = quick ? 1000 : 10000;
  for (RArr1* a : {&XDRIFT, &YDRIFT, &ZDRIFT}) a->allocate(NDRIFT);
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> where(2.0f, static_cast<float>(side + 1)), layer(1.0f, static_cast<float>(kc));
  for (int n = 1; n <= NDRIFT; ++n) XDRIFT(n) = where(gen), YDRIFT(n) = where(gen), ZDRIFT(n) = layer(gen);
  NDRIFOUT = 1 << 30;
  IDRIF1ST = 1;
  NDRIFTCNT = 1;
  ILRPD = 0;
  allocate_analysis_fields();
  N = 1;
  DRIFTER();
  for (const int threads : {1, 4}) {
    omp_set_num_threads(threads);
    const double t = bench::time_of(reps, [] {
      ++N;
      DRIFTER();
    });
    std::printf("DRIFTER, %d drifters, %d thread(s): %.1f ns per drifter per step\n", NDRIFT, threads,
                t / NDRIFT * 1e9);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = tamo::bench::quick_run(argc, argv);
  return tamo::bench::run_in_scratch("bench_particles", true, [quick] { return run(quick); });
}

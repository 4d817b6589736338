// Speed of the serial transport step on sigma layers.
//
// A 200 x 200 basin of 100 m cells, 10 equal layers, 5 m deep, with
// prescribed step-averaged flows that close every layer's continuity: a
// basin-wide gyre reversing with depth (Courant numbers up to about 0.5 at
// a 60 s step), a depth-varying exchange that drives vertical flow, and the
// surface that follows. Flux-corrected advection with sources in the
// correction and the half-flux limiter (ADVOPT2 = ADVOPT3 = 2), vertical
// diffusion on. Reports ns per cell-layer per constituent per pass for
// salinity alone and for salinity with a second constituent (temperature
// when its heat exchange is built, else dye), then for salinity alone on
// the alternative schemes (option 4, and option 5 with the same correction
// and limiter options), on 1 and on 4 threads. Then the threaded step with
// 4 jobs (salinity, temperature or a second toxic, dye, a toxic) and with 7
// (three more toxics): ICONCSW = -1 (the jobs on one thread), 2 and 4, and
// the serial step (ICONCSW = 1) on 1 and 4 threads; the 4-job speed-up
// time(-1)/time(4), the share of the pass that the job copies take, and the
// float triad on 1 and 4 threads beside them. The run's thread count NTHRQ,
// which the threaded step sets for the rest of the step, is that of the
// job pass (1 for -1).
//
// Usage: bench_transport [passes [threads]]  (threads: run only that count)
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "platform/stop.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/sizes.hpp"
#include "state/transport.hpp"
#include "transport/transport.hpp"

namespace {

using namespace tamo;

constexpr int NX = 200, NY = 200, NK = 10;
constexpr float DX = 100.0f, DEPTH = 5.0f;

int cell(int i, int j) { return 2 + (j - 1) * NX + (i - 1); }

void set_fields() {
  for (int k = 1; k <= NK; ++k)
    for (int j = 1; j <= NY; ++j)
      for (int i = 1; i <= NX; ++i) {
        const int L = cell(i, j);
        SAL(L, k) = SAL1(L, k) = i < NX / 2 ? 30.0f : 5.0f + 0.1f * float(j);
        TEM(L, k) = TEM1(L, k) = 10.0f + 0.05f * float(i + j + k);
        DYE(L, k) = DYE1(L, k) = j < NY / 3 ? 100.0f : 0.0f;
      }
}

double time_passes(int passes, void (*step)(int, int) = CALCONC) {
  set_fields();
  for (int m = 1; m <= NTOX; ++m)
    for (int k = 1; k <= NK; ++k)
      for (int L = 2; L <= LA; ++L) TOX(L, k, m) = TOX1(L, k, m) = 0.5f * DYE(L, k) + float(m);
  step(2, 1);  // warm-up
  const auto t0 = std::chrono::steady_clock::now();
  for (int p = 0; p < passes; ++p) step(2, 1);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Time of the job copies of one pass for njob jobs: three slabs in (both
// levels and the source fluxes) and two back.
double copy_time(int njob) {
  static RArr2 a, b;
  a.allocate(LC, NK);
  b.allocate(LC, NK);
  return bench::time_of(5, [&] {
    for (int j = 0; j < njob; ++j)
      for (int c = 0; c < 5; ++c)
        for (int k = 1; k <= NK; ++k)
          for (int L = 2; L <= LA; ++L) a(L, k) = b(L, k);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const int only = argc > 2 ? std::atoi(argv[2]) : 0;
  try {
    NCMAX = 4;
    bench::transport_basin(NX, NY, NK, DX, DEPTH);
    bench::gyre_flows(NX, NY, NK, DX, DEPTH);
    for (int c = 0; c <= 8; ++c) {
      TRANSW(c) = 0;
      ADVOPT(c) = 0;
      ADVOPT2(c) = 2;
      ADVOPT3(c) = 2;
    }
    const bool heat = !is_not_built("CALHTEX");
    const int second = heat ? 2 : 3;
    const double cells = double(NX) * NY * NK;
    std::printf("transport step, %dx%dx%d, ADVOPT2 = ADVOPT3 = 2, %d passes\n", NX, NY, NK, passes);
    std::printf("%-28s %12s %12s\n", "constituents", "1 thread", "4 threads");
    // One row of figures: passes on 1 and on 4 threads, per constituent.
    auto row = [&](const char* name, int n) {
      double ns[2];
      for (int t = 0; t < 2; ++t) {
        const int threads = t == 0 ? 1 : 4;
        ns[t] = 0.0;
        if (only > 0 && only != threads) continue;
        omp_set_num_threads(threads);
        ns[t] = time_passes(passes) * 1e9 / (cells * passes * n);
      }
      std::printf("%-28s %12.2f %12.2f   ns per cell-layer per constituent per pass\n", name, ns[0], ns[1]);
    };
    TRANSW(1) = 1;
    row("SAL", 1);
    TRANSW(second) = 1;
    row(heat ? "SAL + TEM" : "SAL + DYE", 2);
    TRANSW(second) = 0;
    IADVALT = 1;
    allocate_alternative_advection_fields();
    ADVOPT(1) = 4;
    row("SAL, option 4", 1);
    ADVOPT(1) = 5;
    row("SAL, option 5", 1);
    ADVOPT(1) = 0;
    IADVALT = 0;

    // The threaded step: one job per constituent.
    NTOX = 4;
    NCMAX = 7;
    NCTOX.allocate(4);
    for (int m = 1; m <= 4; ++m) NCTOX(m) = 3 + m;
    TOX.allocate(LC, NK, 4);
    TOX1.allocate(LC, NK, 4);
    for (RArr3* a : {&MFLXU, &MFLXV, &AFLXU, &AFLXV}) a->allocate(LC, NK, NCMAX);
    for (RArr3* a : {&MFLXW, &AFLXW}) a->allocate(LC, Dim(0, NK), NCMAX);
    allocate_transport_jobs();
    std::printf("\n%-28s %10s %10s %10s %10s %10s\n", "threaded step, jobs", "-1", "2", "4",
                "serial 1", "serial 4");
    for (int jobs : {4, 7}) {
      TRANSW(1) = TRANSW(3) = TRANSW(5) = 1;
      TRANSW(2) = heat ? 1 : 0;
      const int toxics = jobs - (heat ? 3 : 2);
      NTOX = toxics;
      double t[5] = {};
      const int iconcsw[3] = {-1, 2, 4};
      for (int c = 0; c < 3; ++c) {
        if (only > 0 && only != std::max(iconcsw[c], 1)) continue;
        // The rest of the step runs on the run's thread count, the same here.
        ICONCSW = std::max(iconcsw[c], 1);
        NTHRQ = ICONCSW;
        omp_set_num_threads(ICONCSW);
        t[c] = time_passes(passes, CALCONC_PAR);
      }
      ICONCSW = 1;
      NTHRQ = 0;
      for (int c = 0; c < 2; ++c) {
        if (only > 0 && only != (c == 0 ? 1 : 4)) continue;
        omp_set_num_threads(c == 0 ? 1 : 4);
        t[3 + c] = time_passes(passes);
      }
      const double per = 1e9 / (cells * passes * jobs);
      std::printf("%-28d %10.2f %10.2f %10.2f %10.2f %10.2f   ns per cell-layer per constituent per pass\n",
                  jobs, t[0] * per, t[1] * per, t[2] * per, t[3] * per, t[4] * per);
      if (jobs == 4 && t[0] > 0.0 && t[2] > 0.0) {
        std::printf("4-job speed-up time(-1)/time(4): %.2f; job copies %.1f%% of a one-thread pass\n",
                    t[0] / t[2], 100.0 * copy_time(jobs) / (t[0] / passes));
      }
    }
    const std::size_t ntriad = std::size_t(1) << 25;
    std::printf("float triad: %.1f GB/s on 1 thread, %.1f GB/s on 4 threads\n", bench::float_triad(1, ntriad),
                bench::float_triad(4, ntriad));
  } catch (const RunStop& s) {
    std::fprintf(stderr, "stopped: %s\n", s.reason.c_str());
    return 1;
  }
  return 0;
}

// The two-level sigma driver's own work per pass (level copies and shifts,
// corner depths, bottom stresses, turbulence boundary values, class totals,
// output schedule) with every member a no-op, and the dynamic time step, on
// a basin of 200 x 200 cells and 10 layers: ns per cell-layer per pass,
// serially and on 4 threads.
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "drivers/caldtdyn.hpp"
#include "drivers/drivers.hpp"
#include "drivers/members.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace {

using namespace tamo;

void basin(int ni, int nj, int kc) {
  bench::ringed_basin(ni, nj, kc, 100.0f, [](int l) {
    HSTATIC(l) = 2.0f;
    BELV(l) = -2.0f;
  });
  for (int l = 1; l <= LC; ++l) {
    HP(l) = H1P(l) = HU(l) = HV(l) = H1U(l) = H1V(l) = 2.0f;
    RHP(l) = RHU(l) = RHV(l) = RH1U(l) = RH1V(l) = 0.5f;
    STBX(l) = STBY(l) = 0.003f;
  }
  // A swirling flow, so that every stress and limit has work to do.
  for (int k = 1; k <= kc; ++k)
    for (int l = 2; l <= LA; ++l) {
      U(l, k) = 0.3f * std::sin(0.01f * static_cast<float>(l) + 0.1f * static_cast<float>(k));
      V(l, k) = 0.3f * std::cos(0.013f * static_cast<float>(l));
      UHDY2(l, k) = 60.0f * U(l, k);
      VHDX2(l, k) = 60.0f * V(l, k);
      QQ(l, 0) = 1.0E-4f;
    }
  I2TLMODE = 1;
  ITURBOPT = 1;
  CLASSOPT(0) = 1;
  IRESAVG = 2;
  NSTEPREF = 1000;
  DT = 1.0f;
  TREFPER = 1000.0f;
  TUNIT = 1.0f;
  NLOGPER = 1 << 30;
  CTE2P667 = 1.0f;
  TRANSW(1) = 1;
  DTDYNFAC = 0.5f;
}

void null_members() {
  DriverMembers& m = members();
  m = DriverMembers{};
#define Z0(NAME) m.NAME = [] {};
#define Z1(NAME) m.NAME = [](int) {};
#define Z2(NAME) m.NAME = [](int, int) {};
  Z1(CSERTUPD) Z1(CALVEGTS) Z1(CALQSRC) Z1(CALPRSER) Z0(CALTSWIND) Z2(UVDASSIM) Z0(WAVEBL)
  Z0(WAVEFLD) Z0(CALPUV2T) Z0(CALPUV2TDRY) Z1(CALAVB) Z1(CALAVBOLD) Z1(CALAVB2) Z1(CALQQ2T)
  Z1(CALQQ2TOLD) Z2(CALQQ2) Z2(CALUVW) Z2(CALTAUB) Z0(CALBUOY) Z0(CALEXP2T) Z0(CALIMP2T)
  Z0(CALHDIFF) Z2(CALCONC) Z2(CALCONC_PAR) Z0(WQ3D) Z1(CALSFT) Z0(WWQWCRST) Z0(WWQSDRST)
  Z1(RSTWRITE) Z0(RSTWMOD) Z0(TSOUT) Z0(FLDDUMP) Z1(CNVOUT) Z0(SURFCON) Z0(VECHOUT)
  Z0(VELCNVOUT) Z0(SHOWOUT1) Z0(SHOWOUT2) Z0(BEDOUT) Z1(BEDBINOUT) Z1(FOODCHAIN) Z0(BAL2T1)
  Z0(BAL2T4) Z0(BAL2T5) Z0(TOXALL) Z0(RUNSUMPRT) Z0(RESIDPRT) Z0(LSHA) Z0(SURFAMP)
  Z0(DISTENSVD) Z0(DISTENLU) Z0(DRIFTER) Z0(LRPDTRK) Z0(GLMRES) Z0(CALMMT)
#undef Z0
#undef Z1
#undef Z2
  m.CONHOUT = [](int, const RArr2&) {};
}

double run_seconds(int nsteps) {
  NSTEPS = nsteps;
  N = 0;
  IDTDYN = 0;
  const auto t0 = std::chrono::steady_clock::now();
  HDMT2T();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double dtdyn_seconds(int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int c = 0; c < calls; ++c) {
    N = 10 + c;
    CALDTDYN();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The timings and their table, in the current folder.
int run() {
  io::OpenOptions fresh;
  fresh.status = io::FileStatus::Replace;
  io::open(9, "TIME.LOG", fresh);

  const int ni = 200, nj = 200, kc = 10, passes = 50;
  basin(ni, nj, kc);
  null_members();
  const double cell_layers = static_cast<double>(ni) * nj * kc;
  std::printf("two-level sigma driver, %dx%dx%d, members no-ops, %d passes\n", ni, nj, kc, passes);
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    double best = 1e30, best_dyn = 1e30;
    for (int r = 0; r < 3; ++r) {
      // The set-up and the end of the run (with "CFLMAX.OUT") are timed
      // apart and taken off.
      const double base = run_seconds(0);
      const double full = run_seconds(passes);
      best = std::min(best, (full - base) / passes);
      best_dyn = std::min(best_dyn, dtdyn_seconds(passes) / passes);
    }
    std::printf("  %d thread(s): driver pass %.2f ns/cell-layer, CALDTDYN %.2f ns/cell-layer\n", threads,
                1e9 * best / cell_layers, 1e9 * best_dyn / cell_layers);
  }
  return 0;
}

}  // namespace

int main() { return tamo::bench::run_in_scratch("tamo_bench_hdmt2t", true, run); }

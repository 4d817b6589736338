// The three-dimensional flow of a two-level pass on a closed basin of
// 200 x 200 cells and 10 layers, its bed sloping from 2 m to 12 m, stably
// stratified, driven by a wind shear at the top interface, with the
// deformation-dependent horizontal viscosity (IHDIFF = 1, AHDCOEF = 0.2):
// ns per cell-layer per step of the explicit momentum forcing (CALEXP2T),
// beside it the half-implicit one (CALIMP2T, not in the sum), the
// horizontal viscosity (CALHDIFF), the bottom drag (CALTAUB), the layer
// velocities (CALUVW) and their sum, serially and on 4 threads.
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "platform/units.hpp"
#include "state/allocate.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/work.hpp"

namespace {

using namespace tamo;

void basin(int ni, int nj, int kc) {
  ZRADD = 0.01f;
  ZRFAC = 1.0f;
  G = 9.81f;
  bench::ringed_basin(ni, nj, kc, 100.0f, [ni](int l) {
    HSTATIC(l) = 2.0f + 10.0f * static_cast<float>(IL(l)) / static_cast<float>(ni);
    BELV(l) = -HSTATIC(l);
    ZROUGH(l) = 0.01f;
  });
  set_grid_metrics();
  for (int l = 1; l <= LC; ++l) {
    CORIOLIS(l) = 1e-4f;
    for (int k = 1; k <= KS; ++k) RAVU(l, k) = RAVV(l, k) = 100.0f;
  }
  // A swirling flow over the stratified column.
  for (int k = 1; k <= kc; ++k)
    for (int l = 2; l <= LA; ++l) {
      const float fl = static_cast<float>(l), fk = static_cast<float>(k);
      UHDY(l, k) = UHDY1(l, k) = SUB(l) * 60.0f * std::sin(0.01f * fl + 0.1f * fk);
      VHDX(l, k) = VHDX1(l, k) = SVB(l) * 60.0f * std::cos(0.013f * fl);
      U(l, k) = U1(l, k) = UHDY(l, k) * RHU(l) * RDYFACU(l);
      V(l, k) = V1(l, k) = VHDX(l, k) * RHV(l) * RDXFACV(l);
      BUOY(l, k) = 0.002f * static_cast<float>(kc - k) / static_cast<float>(kc);
      HPCOR(l) = HP(l);
    }
  for (int l = 2; l <= LA; ++l) {
    float su = 0.0f, sv = 0.0f;
    for (int k = 1; k <= kc; ++k) {
      su += DZC(k) * UHDY(l, k);
      sv += DZC(k) * VHDX(l, k);
    }
    UHDYE(l) = UHDY1E(l) = su;
    VHDXE(l) = VHDX1E(l) = sv;
    UHE(l) = su * RDYFACU(l);
    VHE(l) = sv * RDXFACV(l);
    W(l, 1) = 1e-5f * std::sin(0.3f * static_cast<float>(l));
  }
  I2TLMODE = 1;
  IHDIFF = 1;
  AHDCOEF = 0.2f;
  AHBKG = 0.1f;
  ICORFORM = 0;
  DT = 10.0f;
  DT2 = 20.0f;
  RAMPFAC = 1.0f;
  GBUOYNOW = 9.81f;
  GI = 1.0f / 9.81f;
  TAUBPAR = 1e-6f;
  ABDAMP = 1.0f;
  COEFR4 = 4.0f;
  N = 10;
  NSTEPS = 1000;
  ITAUBFST = 1;
  CALTAUB(2, 1);
}

double seconds(const std::function<void()>& fn, int reps) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < reps; ++r) fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The timings and their table, in the current folder.
int run() {
  const int ni = 200, nj = 200, kc = 10, steps = 20;
  basin(ni, nj, kc);
  const double cl = static_cast<double>(ni) * nj * kc * steps;
  // The wind shear at the top interface that the driver adds to the
  // momentum forcing's shear right-hand sides.
  auto uvw = [] {
    RArr2& scr = thread_scratch().TPSCR1;
    for (int l = 2; l <= LA; ++l) scr(l, shear_u_base() + KS) += 0.05f * 1e-4f;
    CALUVW(2, 1);
  };
  std::printf("flow of a two-level pass, %dx%dx%d basin, ns per cell-layer per step\n", ni, nj, kc);
  std::printf("%-10s %10s %10s\n", "routine", "serial", "4 threads");
  double total[2] = {0.0, 0.0};
  struct Item {
    const char* name;
    std::function<void()> fn;
  };
  const Item items[] = {{"CALEXP2T", [] { CALEXP2T(); }},
                        {"CALIMP2T", [] { CALIMP2T(); }},
                        {"CALHDIFF", [] { CALHDIFF(); }},
                        {"CALTAUB", [] { CALTAUB(2, 1); }},
                        {"CALUVW", [&] {
                           CALEXP2T();
                           uvw();
                         }}};
  double exp2t[2] = {0.0, 0.0};
  for (const Item& it : items) {
    double t[2];
    for (int s = 0; s < 2; ++s) {
      omp_set_num_threads(s == 0 ? 1 : 4);
      it.fn();  // warm-up
      t[s] = seconds(it.fn, steps);
    }
    // The layer velocities need the momentum forcing of their pass first.
    if (std::string(it.name) == "CALEXP2T") exp2t[0] = t[0], exp2t[1] = t[1];
    if (std::string(it.name) == "CALUVW") t[0] -= exp2t[0], t[1] -= exp2t[1];
    // The sum is that of an explicit pass.
    if (std::string(it.name) != "CALIMP2T")
      for (int s = 0; s < 2; ++s) total[s] += t[s];
    std::printf("%-10s %10.2f %10.2f\n", it.name, 1e9 * t[0] / cl, 1e9 * t[1] / cl);
  }
  std::printf("%-10s %10.2f %10.2f\n", "sum", 1e9 * total[0] / cl, 1e9 * total[1] / cl);
  return 0;
}

}  // namespace

int main() { return tamo::bench::run_in_scratch("tamo_bench_flow3d", true, run); }

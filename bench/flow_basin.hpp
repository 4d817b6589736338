// The basin of the flow benchmarks: a closed basin of ni x nj cells of
// 100 m and kc layers, its bed sloping from 2 m to 12 m, stably stratified,
// a swirling flow at both levels, the deformation-dependent horizontal
// viscosity (IHDIFF = 1), ready for a two-level or three-level pass.
#pragma once

#include <omp.h>

#include <cmath>

#include "bench_common.hpp"
#include "control/setup.hpp"
#include "internal/internal.hpp"
#include "solvers/solvers.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"

namespace tamo::bench {

inline void stratified_flow_basin(int ni, int nj, int kc) {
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

// The levels one and two back equal to the present one, the weights of a
// leapfrog pass, a wind stress, the buoyancy on, the conjugate gradient.
inline void three_level_flow_state() {
  for (int l = 1; l <= LC; ++l) {
    H1P(l) = H2P(l) = HP(l);
    H1U(l) = HU(l);
    H1V(l) = HV(l);
    RH1U(l) = RHU(l);
    RH1V(l) = RHV(l);
    P1(l) = P(l);
    UHDY2E(l) = UHDY1E(l);
    VHDX2E(l) = VHDX1E(l);
    TAUSX(l) = 1e-4f;
    TAUSY(l) = 0.5e-4f;
  }
  I2TLMODE = 0;
  WTL1 = 1.0f;
  WTL2 = 0.0f;
  BSC = 1.0f;
  ISOLVER = 9;
  RSQTOL = 1e-10f;
  MAXITER = 1000;
  IGWATER = -1;
}

// The correction pass of a three-level surface member (which shifts no
// level) repeated reps times from the present surface as first guess, on
// one thread and on four (the solve on four domains): seconds per pass of
// the whole member (pass) and of its conjugate-gradient solve alone
// (solve), and the solver iterations (iters).
struct SurfaceTimes {
  double pass[2], solve[2];
  int iters[2];
};

inline SurfaceTimes time_surface_pass(void (*member)(int), int reps) {
  const RArr1 guess = P;
  SurfaceTimes t{};
  for (int s = 0; s < 2; ++s) {
    omp_set_num_threads(s == 0 ? 1 : 4);
    NTHRQ = s == 0 ? 1 : 4;
    auto surface = [&guess, member] {
      P = guess;
      member(2);
    };
    surface();
    t.pass[s] = time_of(reps, surface);
    t.iters[s] = ITER;
    t.solve[s] = time_of(reps, [&guess] {
      P = guess;
      if (NTHRQ >= 2)
        CONGRAD_PAR(2);
      else
        CONGRAD(2);
    });
  }
  NTHRQ = 0;
  return t;
}

}  // namespace tamo::bench

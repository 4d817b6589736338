// A basin with a swirling flow for the drivers' benchmarks, and a member
// table of no-ops, so that only the drivers' own work is timed.
#pragma once

#include <cmath>

#include "bench_common.hpp"
#include "drivers/members.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"

namespace tamo::bench {

// Builds the grid first, then overwrites the state by cell number, so the loops below depend on
// the LC and LA of that grid. Every value is a constant or a function of l and k, which makes
// repeated runs start alike.
inline void driver_basin(int ni, int nj, int kc) {
  bench::ringed_basin(ni, nj, kc, 100.0f, [](int l) {
    // With the bed at -2 and a depth of 2, the still surface lies at 0.
    HSTATIC(l) = 2.0f;
    BELV(l) = -2.0f;
  });
  // Runs from 1 to LC, not 2 to LA, so the end cells hold a depth too.
  for (int l = 1; l <= LC; ++l) {
    HP(l) = H1P(l) = HU(l) = HV(l) = H1U(l) = H1V(l) = 2.0f;
    // Reciprocals of the depths above, 1 / 2.0 = 0.5; change both together.
    RHP(l) = RHU(l) = RHV(l) = RH1U(l) = RH1V(l) = 0.5f;
    STBX(l) = STBY(l) = 0.003f;
  }
  // A swirling flow, so that every stress and limit has work to do.
  for (int k = 1; k <= kc; ++k)
    for (int l = 2; l <= LA; ++l) {
      // The k term gives U vertical shear, while V is the same in every layer. At l = 2, k = 1, U
      // is 0.3 sin(0.12), about 0.036.
      U(l, k) = 0.3f * std::sin(0.01f * static_cast<float>(l) + 0.1f * static_cast<float>(k));
      V(l, k) = 0.3f * std::cos(0.013f * static_cast<float>(l));
      UHDY2(l, k) = 60.0f * U(l, k);
      VHDX2(l, k) = 60.0f * V(l, k);
      QQ(l, 0) = 1.0E-4f;
    }
  // Selects the two-level scheme; the three-level state uses 0.
  I2TLMODE = 1;
  ITURBOPT = 1;
  CLASSOPT(0) = 1;
  IRESAVG = 2;
  // NSTEPREF steps of DT make one TREFPER: 1000 x 1 = 1000.
  NSTEPREF = 1000;
  DT = 1.0f;
  TREFPER = 1000.0f;
  TUNIT = 1.0f;
  NLOGPER = 1 << 30;
  CTE2P667 = 1.0f;
  TRANSW(1) = 1;
  DTDYNFAC = 0.5f;
}

// Replaces the whole shared table, so a benchmark that times a real member must install it after
// this call.
inline void null_members() {
  DriverMembers& m = members();
  m = DriverMembers{};
// The digit is the number of int arguments, which must match the member's signature.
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
  Z1(CALEXP) Z1(CALEXP2) Z1(CALEXP9) Z1(CALPUV) Z1(CALPUVDRY) Z1(CALQQ1) Z1(CALQQ1OLD)
  Z0(CALBAL1) Z0(CALBAL4) Z0(CALBAL5) Z0(CBALEV1) Z0(CBALEV4) Z0(CBALEV5) Z0(CBALOD1)
  Z0(CBALOD4) Z0(CBALOD5) Z0(BUDGET1) Z0(BUDGET5)
  Z0(CALPUV2TGVC) Z0(CALPUV2TGDRY) Z1(CALAVBGVC) Z1(CALQQ2TGVC) Z2(CALUVWGVC)
  Z0(CALEXP2TGVC) Z2(CALCONCGVC) Z0(SHOWOUT3) Z0(VSFPOUT) Z0(OUT3D)
#undef Z0
#undef Z1
#undef Z2
  m.CONHOUT = [](int, const RArr2&) {};
}

}  // namespace tamo::bench

// Closed channels stepped with the half-implicit momentum forcing ahead of
// the free-surface solve (I2TLMODE = 2): a seiche keeps the period of the
// first mode and of the explicit pass, the basin its volume, and a steady
// wind tilts the surface by tau / (g H).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "external/external.hpp"
#include "momentum/momentum.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/external.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

constexpr int kCells = 40;
constexpr float kDx = 500.0f, kDepth = 10.0f;

// The channel at rest with the surface eta(x) (m), one layer, the
// momentum forcing of mode (1 explicit, 2 half-implicit) and its ramps on.
void channel(int mode, float (*eta)(double x)) {
  SurfaceSpec spec;
  spec.map = closed_channel(kCells);
  spec.dx = kDx;
  spec.depth = kDepth;
  spec.bed = -kDepth;
  build_basin(spec);
  set_surface([eta](int L) { return eta((IL(L) - 1.5) * kDx); });
  I2TLMODE = mode;
  GBUOYNOW = G;
  for (RArr1* a : {&TAUSX, &TAUSY, &BSTRX, &BSTRY}) a->fill(0.0f);
  U.fill(0.0f);
  V.fill(0.0f);
  UHDY.fill(0.0f);
  VHDX.fill(0.0f);
  W.fill(0.0f);
  BUOY.fill(0.0f);
}

// One pass as the two-level driver takes it for one layer: momentum
// forcing, free surface, layer flows from the face transports.
void pass() {
  N = N + 1;
  TIMESEC = static_cast<double>(N) * DT;
  if (I2TLMODE == 2)
    CALIMP2T();
  else
    CALEXP2T();
  CALPUV2T();
  for (int L = 2; L <= LA; ++L) {
    UHDY(L, 1) = UHDYE(L);
    VHDX(L, 1) = VHDXE(L);
    U(L, 1) = UHDYE(L) * RHU(L) * RDYFACU(L);
    V(L, 1) = VHDXE(L) * RHV(L) * RDXFACV(L);
  }
}

float first_mode(double x) {
  return static_cast<float>(0.1 * std::cos(3.14159265358979 * x / (kCells * kDx)));
}
float level(double) { return 0.0f; }

// Mean period of the downward zero crossings at the west end over 1000
// steps of 20 s, and the largest volume change relative to the start.
struct SeicheRun {
  double period = 0.0, volume_drift = 0.0;
};

SeicheRun seiche(int mode) {
  channel(mode, first_mode);
  const double v0 = basin_volume();
  const int west = LIJMAP(2, 2);
  std::vector<double> crossings;
  SeicheRun r;
  float prev = elevation(west);
  for (int n = 0; n < 1000; ++n) {
    pass();
    const float e = elevation(west);
    if (prev > 0.0f && e <= 0.0f) crossings.push_back(TIMESEC - DT * e / (e - prev));
    prev = e;
    r.volume_drift = std::max(r.volume_drift, std::fabs(basin_volume() - v0) / v0);
  }
  EXPECT_GE(crossings.size(), 3u);
  if (crossings.size() >= 2)
    r.period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
  return r;
}

using HalfImplicitBasin = SurfaceTest;

// Period 2L / sqrt(gH) = 2 x 20 km / 9.9 m/s = 4039 s, within 2%, and
// within 1% of the explicit pass; the volume kept to rounding.
TEST_F(HalfImplicitBasin, ASeicheKeepsTheFirstModePeriodTheExplicitPeriodAndTheVolume) {
  const double analytic = 2.0 * kCells * kDx / std::sqrt(9.81 * kDepth);
  const SeicheRun half = seiche(2);
  const SeicheRun explicit_run = seiche(1);
  EXPECT_NEAR(half.period / analytic, 1.0, 0.02);
  EXPECT_NEAR(half.period / explicit_run.period, 1.0, 0.01);
  EXPECT_LE(half.volume_drift, 1.0e-6);
}

// A wind stress of 1e-4 m2/s2 along a frictionless channel: the surface
// oscillates about the set-up slope tau / (g H) = 1.02e-6, whose mean over
// the run (the elevation difference of the end cells over their distance)
// is within 2% of it.
TEST_F(HalfImplicitBasin, ASteadyWindTiltsTheSurfaceByTheStressOverGH) {
  channel(2, level);
  const float tau = 1.0e-4f;
  const int west = LIJMAP(2, 2), east = LIJMAP(kCells + 1, 2);
  // Over the whole period of the gravest mode, sampled every step.
  const double analytic_period = 2.0 * kCells * kDx / std::sqrt(9.81 * kDepth);
  const int per = static_cast<int>(std::lround(analytic_period / DT));
  double sum = 0.0;
  int count = 0;
  for (int n = 0; n < 10 * per; ++n) {
    for (int L = 2; L <= LA; ++L) TAUSX(L) = SUB(L) * tau;
    pass();
    sum += elevation(east) - elevation(west);
    ++count;
  }
  const double slope = sum / count / ((kCells - 1) * kDx);
  EXPECT_NEAR(slope / (tau / (9.81 * kDepth)), 1.0, 0.02);
}

}  // namespace
}  // namespace tamo::testing

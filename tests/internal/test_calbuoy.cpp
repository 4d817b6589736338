// Equation of state and buoyancy against values worked by hand and the
// published check values of the sea-water density at atmospheric pressure.
#include <gtest/gtest.h>

#include "internal/calbuoy.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"

namespace tamo {
namespace {

// Two water cells (L = 2, 3) of two layers; no sediment classes unless set.
void one_column(int nsed = 0, int nsnd = 0) {
  LC = 4;
  LA = 3;
  KC = 2;
  NSED = nsed;
  NSND = nsnd;
  for (RArr2* a : {&BUOY, &SAL, &TEM}) a->allocate(LC, KC);
  SED.allocate(LC, KC, std::max(nsed, 1));
  SND.allocate(LC, KC, std::max(nsnd, 1));
  SEDSVOL.allocate(std::max(nsed + nsnd, 1));
  SEDSG.allocate(std::max(nsed + nsnd, 1));
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  IBUOYLIN = 0;
  TEMREF = 20.0f;
}

void fill(RArr2& f, float v) {
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) f(l, k) = v;
}

TEST(EquationOfState, SeaWaterDensityMatchesThePublishedCheckValues) {
  EXPECT_NEAR(fresh_water_density(5.0f), 999.96675f, 1e-3f);
  EXPECT_NEAR(sea_water_density(35.0f, 5.0f), 1027.67547f, 2e-3f);
  EXPECT_NEAR(sea_water_density(35.0f, 25.0f), 1023.34306f, 2e-3f);
  EXPECT_NEAR(fresh_water_density(20.0f), 998.2063f, 1e-3f);
}

TEST(EquationOfState, BuoyancyFollowsTheSwitchedClasses) {
  struct Case {
    const char* what;
    int salt, heat, linear;
    float sal, tem, buoy, sal_after;
  };
  const Case cases[] = {
      {"linear law", 1, 1, 1, 35.0f, 4.0f, 0.02625f, 35.0f},
      {"linear law keeps a negative salinity", 0, 0, 1, -2.0f, 20.0f, -0.0015f, -2.0f},
      {"salinity and temperature off", 0, 0, 0, 35.0f, 4.0f, 0.0f, 35.0f},
      {"salinity at the reference temperature", 1, 0, 0, 35.0f, 4.0f, 0.026604f, 35.0f},
      {"negative salinity clipped", 1, 0, 0, -1.0f, 4.0f, 0.0f, 0.0f},
      {"fresh water at 4 deg C", 0, 1, 0, 35.0f, 4.0f, 0.0017718f, 35.0f},
  };
  for (const Case& c : cases) {
    one_column();
    TRANSW(1) = c.salt;
    TRANSW(2) = c.heat;
    IBUOYLIN = c.linear;
    fill(SAL, c.sal);
    fill(TEM, c.tem);
    BUOY(1, 1) = BUOY(LC, 2) = 7.0f;
    CALBUOY();
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) {
        EXPECT_NEAR(BUOY(l, k), c.buoy, 2e-6f) << c.what;
        EXPECT_EQ(SAL(l, k), c.sal_after) << c.what;
      }
    EXPECT_EQ(BUOY(1, 1), 7.0f) << "dummy cells keep their values: " << c.what;
    EXPECT_EQ(BUOY(LC, 2), 7.0f) << c.what;
  }
}

TEST(EquationOfState, SuspendedSedimentAddsItsDensityExcess) {
  // One cohesive class and one sand class of specific gravity 2.65 and
  // particle volume 1/2.65e6 m3/g; 1000 g/m3 of each.
  const float vol = 1.0f / 2.65e6f;
  struct Case {
    int cohesive, sand;
    float buoy;
  };
  // Volume fraction 3.7736e-4 per class; excess 1.65 x that.
  const Case cases[] = {{1, 0, 6.2264e-4f}, {0, 1, 6.2264e-4f}, {1, 1, 2.0f * 6.2264e-4f}};
  for (const Case& c : cases) {
    one_column(1, 1);
    TRANSW(6) = c.cohesive;
    TRANSW(7) = c.sand;
    SEDSVOL(1) = SEDSVOL(2) = vol;
    SEDSG(1) = SEDSG(2) = 2.65f;
    for (int k = 1; k <= KC; ++k)
      for (int l = 2; l <= LA; ++l) SED(l, k, 1) = SND(l, k, 1) = 1000.0f;
    CALBUOY();
    EXPECT_NEAR(BUOY(3, 2), c.buoy, 1e-8f) << c.cohesive << c.sand;
  }
  // With salinity too: (1 - VF) x the water's excess + the sediment's.
  one_column(1, 0);
  TRANSW(1) = TRANSW(6) = 1;
  SEDSVOL(1) = vol;
  SEDSG(1) = 2.65f;
  fill(SAL, 35.0f);
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) SED(l, k, 1) = 1000.0f;
  CALBUOY();
  EXPECT_NEAR(BUOY(2, 1), (1.0f - 3.7736e-4f) * 0.026604f + 6.2264e-4f, 2e-6f);
  // A sediment switch without classes changes nothing.
  one_column(0, 0);
  TRANSW(6) = TRANSW(7) = 1;
  CALBUOY();
  EXPECT_EQ(BUOY(2, 1), 0.0f);
}

// A field left at +0 by one call: a later call recomputes it whenever a
// class or the linear law can make it non-zero, and without them (the
// reference density everywhere) it stays +0.
TEST(EquationOfState, AZeroFieldIsRecomputedWheneverAClassCanMakeItNonZero) {
  struct Case {
    const char* what;
    int salt, heat, linear;
    bool zero;
  };
  const Case cases[] = {
      {"no class", 0, 0, 0, true},
      {"salinity", 1, 0, 0, false},
      {"temperature", 0, 1, 0, false},
      {"linear law of an untransported salinity", 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    one_column();
    TRANSW(1) = c.salt;
    TRANSW(2) = c.heat;
    IBUOYLIN = c.linear;
    fill(SAL, 0.0f);
    fill(TEM, TEMREF);
    CALBUOY();
    ASSERT_TRUE(BUOYZERO) << c.what;
    fill(SAL, 30.0f);
    fill(TEM, 4.0f);
    CALBUOY();
    EXPECT_EQ(BUOYZERO, c.zero) << c.what;
    EXPECT_EQ(BUOY(3, 2) == 0.0f, c.zero) << c.what;
  }
}

}  // namespace
}  // namespace tamo

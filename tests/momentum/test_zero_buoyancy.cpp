// Water without a density excess has no baroclinic force, and the pass
// leaves that force at +0 without computing it; the least density excess
// anywhere, or a kept force still decaying, has it computed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "internal/calbuoy.hpp"
#include "internal/internal.hpp"
#include "momentum/momentum.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/grid.hpp"
#include "state/mixing.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kBasin = {"9999999", "9.....9", "9.....9", "9.....9", "9999999"};

// Salinity (PSU) of every water cell and layer, one cell excepted.
void salinity(float everywhere, int cell, int layer, float there) {
  for (int k = 1; k <= KC; ++k)
    for (int l = 2; l <= LA; ++l) SAL(l, k) = l == cell && k == layer ? there : everywhere;
}

// Whether every baroclinic force is +0 (the sign bit clear too).
bool forces_are_plus_zero() {
  for (int k = 1; k <= KS; ++k)
    for (int l = 2; l <= LA; ++l)
      if (BCFU(l, k) != 0.0f || BCFV(l, k) != 0.0f || std::signbit(BCFU(l, k)) || std::signbit(BCFV(l, k)))
        return false;
  return true;
}

TEST(ZeroBuoyancy, OnlyWaterWithoutDensityExcessSkipsTheForce) {
  struct Case {
    const char* name;
    int salt, linear;
    float everywhere, there;  // salinity of the water and of the last cell's top layer
    bool zero;
  };
  const Case cases[] = {
      {"salinity off", 0, 0, 0.0f, 0.0f, true},
      {"fresh water", 1, 0, 0.0f, 0.0f, true},
      {"fresh water, linear law", 1, 1, 0.0f, 0.0f, true},
      {"1e-3 PSU in the last cell's top layer", 1, 0, 0.0f, 1.0e-3f, false},
      {"1e-3 PSU there, linear law", 1, 1, 0.0f, 1.0e-3f, false},
      {"uniform sea water", 1, 0, 30.0f, 30.0f, false},
  };
  for (const Case& c : cases) {
    ScratchDir dir("zerobuoy");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kBasin, 4);
                                       for (int n = 0; n <= 8; ++n) TRANSW(n) = 0;
                                       TRANSW(1) = c.salt;
                                       IBUOYLIN = c.linear;
                                       TEMREF = 20.0f;
                                       salinity(c.everywhere, LA, KC, c.there);
                                       CALBUOY();
                                       EXPECT_EQ(BUOYZERO, c.zero) << c.name;
                                       for (int form : {0, 1, 2}) {
                                         IMOMALT = form;
                                         baroclinic_forcing();
                                         EXPECT_EQ(BCFZERO, c.zero) << c.name << ", form " << form;
                                       }
                                     }),
              0);
    if (c.zero) {
      EXPECT_TRUE(forces_are_plus_zero()) << c.name;
    } else if (c.everywhere == 0.0f) {
      // The salty cell pushes on its west face in the interfaces below it.
      EXPECT_NE(BCFU(LA, KS), 0.0f) << c.name;
    }
  }
}

// Fresh water turning salty from one call to the next, and back: the force
// follows the buoyancy of the call, and a force kept for the extrapolation
// in time decays rather than being left as it was.
TEST(ZeroBuoyancy, TheSkipFollowsTheBuoyancyFromPassToPass) {
  ScratchDir dir("zerobuoy");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin(kBasin, 3);
                                     for (int n = 0; n <= 8; ++n) TRANSW(n) = 0;
                                     TRANSW(1) = 1;
                                     TEMREF = 20.0f;
                                     IMOMALT = 0;
                                     IAB2T = 1;
                                     salinity(0.0f, LA, KC, 0.0f);
                                     CALBUOY();
                                     baroclinic_forcing();
                                     EXPECT_TRUE(forces_are_plus_zero());

                                     salinity(0.0f, LA, KC, 5.0f);
                                     CALBUOY();
                                     EXPECT_FALSE(BUOYZERO);
                                     baroclinic_forcing();
                                     const float salty = BCFU(LA, KS);
                                     EXPECT_NE(salty, 0.0f);

                                     salinity(0.0f, LA, KC, 0.0f);
                                     CALBUOY();
                                     EXPECT_TRUE(BUOYZERO);
                                     baroclinic_forcing();
                                     EXPECT_EQ(BCFU(LA, KS), -0.5f * salty);
                                     EXPECT_FALSE(BCFZERO);
                                     // Without the extrapolation the pass forms +0 at once.
                                     IAB2T = 0;
                                     baroclinic_forcing();
                                     EXPECT_TRUE(BCFZERO);
                                     EXPECT_TRUE(forces_are_plus_zero());
                                   }),
            0);
}

}  // namespace
}  // namespace tamo

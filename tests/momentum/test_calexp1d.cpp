// Explicit forcing of the channel network on a prepared channel: upwind
// momentum advection of the right level, the diffusion of the viscosity
// routine, and the wave force counted once in the depth integral.
#include <gtest/gtest.h>

#include <cmath>

#include "momentum/momentum.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/flow_fixture.hpp"

namespace tamo {
namespace {

// Eight channel cells along I, a steady flow q (m3/s) through every face
// carrying a velocity that grows along the channel (1 level) or falls
// along it (the level one back).
constexpr float kQ = 3.0f;
float u_now(int l) { return 0.1f * static_cast<float>(l); }
float u_back(int l) { return 2.0f - 0.2f * static_cast<float>(l); }

void channel() {
  testing::flow_basin({"9999999999", "9666666669", "9999999999"}, 1);
  IHDIFF = 0;
  IWAVEOPT = 0;
  for (int l = 2; l <= LA; ++l) {
    UHDY(l, 1) = kQ;
    U(l, 1) = u_now(l);
    U1(l, 1) = u_back(l);
  }
}

TEST(ChannelForcing, AdvectsThePresentOrTheOneBackVelocityUpwind) {
  const struct {
    int istl;
    float (*u)(int);
  } cases[] = {{2, u_now}, {3, u_back}, {7, u_now}};
  for (const auto& c : cases) {
    channel();
    CALEXP1D(c.istl);
    // Interior faces: q (u(L) - u(L-1)) from the upwind centre fluxes.
    for (int l = 4; l <= LA - 2; ++l) {
      EXPECT_NEAR(EXFU(l, 1), kQ * (c.u(l) - c.u(l - 1)), 1e-5f) << c.istl << " " << l;
      EXPECT_EQ(EXFUE(l), EXFU(l, 1)) << l;
      EXPECT_EQ(EXFV(l, 1), 0.0f);
    }
    EXPECT_EQ(EXFUE(1), 0.0f);
    EXPECT_EQ(EXFUE(LC), 0.0f);
  }
}

TEST(ChannelForcing, SubtractsTheDiffusionAndAddsTheRampedWaveForceOnce) {
  struct Case {
    int waveopt, n, ramp_steps;
    float ramp;
  };
  const Case cases[] = {{1, 5, 0, 0.0f},                       // option 1: no wave force here
                        {2, 5, 0, 1.0f},                       // no ramp: full force, no division
                        {3, 1, 3, 0.5f - 0.5f * std::cos(3.14159265f / 3.0f)}};
  for (const Case& c : cases) {
    channel();
    CALEXP1D(2);
    RArr1 plain(LC);
    for (int l = 1; l <= LC; ++l) plain(l) = EXFU(l, 1);
    IHDIFF = 1;
    IWAVEOPT = c.waveopt;
    N = c.n;
    NWVRAMP = c.ramp_steps;
    for (int l = 2; l <= LA; ++l) {
      HDFUX(l, 1) = 0.25f;
      HDFUY(l, 1) = 0.5f;
      WVFX(l, 1) = 2.0f;
    }
    CALEXP1D(2);
    for (int l = 4; l <= LA - 2; ++l) {
      const float expected = plain(l) - SMOMU3(l) * 0.75f + c.ramp * SMOMU2(l) * 2.0f;
      EXPECT_NEAR(EXFU(l, 1), expected, 1e-5f) << c.waveopt << " " << l;
      EXPECT_NEAR(EXFUE(l), expected, 1e-5f) << c.waveopt << " " << l;
    }
  }
  IHDIFF = 0;
  IWAVEOPT = 0;
  N = 0;
  NWVRAMP = 0;
}

}  // namespace
}  // namespace tamo

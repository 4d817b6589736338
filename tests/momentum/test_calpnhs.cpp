// Non-hydrostatic pressure on prepared basins: still water only filters the
// old pressure away, the first step measures the interface velocities from
// zero, the jets of the withdrawal-return pairs shift the pressure of their
// face's cell from their layer down, and the second step's dump.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "momentum/momentum.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kBasin = {"9999999", "9.....9", "9.....9", "9.....9", "9999999"};

// The basin at rest in kc layers at step n, with no old pressure and no
// interface velocity of an earlier pass.
void still_basin(int kc, int n) {
  testing::flow_basin(kBasin, kc);
  NQWR = 0;
  N = n;
  for (int l = 1; l <= LC; ++l) {
    P1(l) = P(l);
    BELV1(l) = BELV(l);
  }
  PNHYDS.fill(0.0f);
  WPHYS.fill(0.0f);
  WPHYS1.fill(0.0f);
}

void run(const std::function<void()>& fn, const char* tag = "pnhs") {
  ScratchDir dir(tag);
  ASSERT_EQ(testing::run_with_logs(dir, fn), 0);
}

TEST(NonHydrostaticPressure, StillWaterHalvesThePressureOnEveryCall) {
  run([] {
    still_basin(3, 5);
    PNHYDS.fill(0.8f);
    for (float expect : {0.4f, 0.2f, 0.1f}) {
      CALPNHS();
      for (int l = 2; l <= LA; ++l)
        for (int k = 1; k <= KC; ++k) ASSERT_FLOAT_EQ(PNHYDS(l, k), expect);
    }
  });
}

// An interface velocity kept from an earlier pass counts as a change of
// vertical momentum at a later step, but the first step measures from zero.
TEST(NonHydrostaticPressure, TheFirstStepMeasuresTheInterfaceVelocitiesFromZero) {
  for (int n : {1, 3}) {
    run([n] {
      still_basin(2, n);
      WPHYS1.fill(0.01f);
      CALPNHS();
      const int l = LIJMAP(3, 3);
      // At a later step: D = -H1P WPHYS1 / DT = -2 x 0.01 / 10 in each layer.
      const float d = -2.0f * 0.01f / DT;
      const float top = 0.5f * 0.5f * d;
      const float bottom = top + 0.5f * d;
      EXPECT_FLOAT_EQ(PNHYDS(l, 2), n == 1 ? 0.0f : 0.5f * top) << n;
      EXPECT_FLOAT_EQ(PNHYDS(l, 1), n == 1 ? 0.0f : 0.5f * bottom) << n;
      EXPECT_EQ(WPHYS1(l, 1), 0.0f);
    });
  }
}

// One pair of 2 m3/s with jet widths of 4 m in 2 m of water and four layers
// (0.5 m each): the term Q^2/(w H DZC) = 4/(4 x 2 x 0.25) = 2 lands in the
// cell owning the named face, from its layer down, halved by the filter.
TEST(NonHydrostaticPressure, JetEndsShiftThePressureOfTheirFaceCellFromTheirLayerDown) {
  struct Case {
    const char* what;
    int code_up, code_dn, k_dn;
    float angle;
    int di, dj;    // face cell of the return end from its own cell
    float factor;  // sign and angle factor of the return end
  };
  const Case cases[] = {
      {"east face, vertical within a degree", 0, 3, 2, 89.5f, 1, 0, 1.0f},
      {"north face, 88.9 degrees", 0, 4, 2, 88.9f, 0, 1, std::sin(0.017453f * 88.9f)},
      {"own cell, west face", 0, 1, 1, 30.0f, 0, 0, std::sin(0.017453f * 30.0f)},
      {"surface layer: no effect", 0, 2, 4, 90.0f, 0, 0, 0.0f},
      {"withdrawal and return on one face add up", 1, 1, 2, 90.0f, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run([&] {
      still_basin(4, 5);
      testing::one_withdrawal_return_pair();
      IWRUP(1) = 3, JWRUP(1) = 3, KWRUP(1) = 2;
      IWRDN(1) = 3, JWRDN(1) = 3, KWRDN(1) = c.k_dn;
      QWR(1) = 2.0f;
      WRMOMFU(1) = WRMOMFD(1) = 4.0f;
      WRANGD(1) = c.angle;
      IWRMOMU(1) = c.code_up;
      IWRMOMD(1) = c.code_dn;
      CALPNHS();
      const int face = LIJMAP(3 + c.di, 3 + c.dj);
      for (int l = 2; l <= LA; ++l)
        for (int k = 1; k <= KC; ++k) {
          const float s = l == face && k <= c.k_dn && c.k_dn < KC ? c.factor * 2.0f : 0.0f;
          EXPECT_NEAR(PNHYDS(l, k), -0.5f * s, 1e-6f) << l << " " << k;
        }
      NQWR = 0;
    });
  }
}

TEST(NonHydrostaticPressure, TheSecondStepDumpsThePressureOfEveryCell) {
  ScratchDir dir("pnhsdump");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     still_basin(2, 2);
                                     for (int l = 2; l <= LA; ++l) PNHYDS(l, 1) = 0.002f * l, PNHYDS(l, 2) = -0.5f;
                                     CALPNHS();
                                   }),
            0);
  const std::vector<std::string> lines = dir.lines("pnhyds.dia");
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "    2    2   0.20000E-02  -0.25000E+00");
  EXPECT_EQ(lines[14], "    6    4   0.16000E-01  -0.25000E+00");
}

}  // namespace
}  // namespace tamo

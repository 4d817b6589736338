// Half-implicit momentum forcing of a two-level pass on prepared basins:
// rest gives no transport, one layer feels the stress difference over the
// whole step, a closed face feels nothing, level stratification over a flat
// bed gives no baroclinic term, and threads do not change the answer.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "momentum/momentum.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Closed basin of 7 x 5 water cells inside a ring of closed cells.
const std::vector<std::string> kBasin = {"999999999", "9.......9", "9.......9", "9.......9",
                                         "9.......9", "9.......9", "999999999"};

float shear_u(int l, int k) { return thread_scratch().TPSCR1(l, shear_u_base() + k); }
float shear_v(int l, int k) { return thread_scratch().TPSCR1(l, shear_v_base() + k); }

// The basin of flow_basin with no surface or bed stress left by an earlier
// test.
void basin(const std::vector<std::string>& map, int kc, const std::function<void()>& sizes = {}) {
  testing::flow_basin(map, kc, sizes);
  for (RArr1* a : {&TAUSX, &TAUSY, &BSTRX, &BSTRY}) a->fill(0.0f);
  I2TLMODE = 2;
}

void run(const std::function<void()>& fn) {
  ScratchDir dir("imp2t");
  ASSERT_EQ(testing::run_with_logs(dir, fn), 0);
}

TEST(HalfImplicitForcing, BasinAtRestGivesNoTransportNoShearAndClearsTheCoriolisIntegrals) {
  for (int kc : {1, 3}) {
    run([&] {
      basin(kBasin, kc);
      I2TLMODE = 2;
      CORFUE.fill(5.0f);
      CORFVE.fill(-5.0f);
      CALIMP2T();
      for (int l = 2; l <= LA; ++l) {
        EXPECT_EQ(EXFUE(l), 0.0f) << kc;
        EXPECT_EQ(EXFVE(l), 0.0f) << kc;
        EXPECT_EQ(CORFUE(l), 0.0f);
        EXPECT_EQ(CORFVE(l), 0.0f);
        for (int k = 1; k <= KC; ++k) {
          EXPECT_EQ(EXFU(l, k), 0.0f);
          EXPECT_EQ(CORFU(l, k), 0.0f);
        }
        for (int k = 1; k < KC; ++k) {
          EXPECT_EQ(shear_u(l, k), 0.0f);
          EXPECT_EQ(shear_v(l, k), 0.0f);
        }
      }
    });
  }
}

// One layer at rest under a surface stress 2e-4 m2/s2 and a bed stress
// 5e-5 m2/s2: half of the difference through the layer's mixing, half in
// the depth integral, so each open face gains DY DT (TAUSX - BSTRX) m3/s;
// a closed face gains nothing.
TEST(HalfImplicitForcing, OneLayerGainsTheStressDifferenceOverTheStepAndAClosedFaceNothing) {
  run([] {
    basin(kBasin, 1);
    TAUSX.fill(2.0e-4f);
    TAUSY.fill(-1.0e-4f);
    BSTRX.fill(5.0e-5f);
    BSTRY.fill(0.0f);
    CALIMP2T();
    int open = 0, closed = 0;
    for (int l = 2; l <= LA; ++l) {
      const float ex = SUB(l) * DYFACU(l) * DT * (2.0e-4f - 5.0e-5f);
      const float ey = SVB(l) * DXFACV(l) * DT * -1.0e-4f;
      EXPECT_NEAR(EXFUE(l), ex, 1e-6f) << l;
      EXPECT_NEAR(EXFVE(l), ey, 1e-6f) << l;
      (SUB(l) == 0.0f ? closed : open) += 1;
    }
    EXPECT_GT(open, 0);
    EXPECT_GT(closed, 0);
  });
}

// Buoyancy that varies in the vertical only, over a flat bed under a flat
// surface: neither the layer pressure gradient nor the interface force
// appears.
TEST(HalfImplicitForcing, LevelStratificationOverAFlatBedFeelsNoBaroclinicTerm) {
  run([] {
    basin(kBasin, 4);
    for (int k = 1; k <= KC; ++k)
      for (int l = 1; l <= LC; ++l) BUOY(l, k) = 0.01f * (4 - k);
    CALIMP2T();
    for (int l = 2; l <= LA; ++l) {
      EXPECT_NEAR(EXFUE(l), 0.0f, 1e-6f);
      EXPECT_NEAR(EXFVE(l), 0.0f, 1e-6f);
      for (int k = 1; k < KC; ++k) {
        EXPECT_NEAR(shear_u(l, k), 0.0f, 1e-8f);
        EXPECT_NEAR(shear_v(l, k), 0.0f, 1e-8f);
      }
    }
  });
}

// A surface tilted to the east drives every open U face down the slope by
// half a step of the gradient: -DT/2 DY HU G dEta/dx per face.
TEST(HalfImplicitForcing, ATiltedSurfaceDrivesTheFacesDownTheSlopeByHalfAStep) {
  run([] {
    basin(kBasin, 2);
    const float slope = 1.0e-4f;
    for (int l = 2; l <= LA; ++l) P(l) = G * slope * DXCELL(l) * static_cast<float>(IL(l));
    CALIMP2T();
    for (int l = 2; l <= LA; ++l) {
      const float expect = -0.5f * DT * SUB(l) * DYFACU(l) * HU(l) * G * slope;
      EXPECT_NEAR(EXFUE(l), expect, 1e-5f) << l;
      EXPECT_NEAR(EXFVE(l), 0.0f, 1e-6f);
    }
  });
}

// A sheared current over a sloping, stratified basin on a grid larger than
// the thread threshold: one thread and four give the same fields, bit for
// bit.
TEST(HalfImplicitForcing, ThreadsGiveTheSameTransportsBitForBit) {
  std::vector<std::string> map(72, "9" + std::string(70, '.') + "9");
  map.front() = map.back() = std::string(72, '9');
  auto once = [&](int threads) {
    std::vector<float> out;
    run([&] {
      basin(map, 3, [] {
        for (int l = 2; l < LC; ++l) {
          HSTATIC(l) = 2.0f + 0.02f * static_cast<float>(IL(l));
          BELV(l) = -HSTATIC(l);
        }
      });
      for (int k = 1; k <= KC; ++k)
        for (int l = 2; l <= LA; ++l) {
          UHDY(l, k) = SUB(l) * (0.3f + 0.1f * k) * std::sin(0.1f * static_cast<float>(l));
          VHDX(l, k) = SVB(l) * 0.2f * std::cos(0.07f * static_cast<float>(l + k));
          BUOY(l, k) = 0.001f * static_cast<float>(IL(l) % 7) - 0.002f * k;
        }
      testing::layer_flows_to_velocities();
      const int before = omp_get_max_threads();
      omp_set_num_threads(threads);
      CALIMP2T();
      omp_set_num_threads(before);
      for (int l = 2; l <= LA; ++l) {
        out.push_back(EXFUE(l));
        out.push_back(EXFVE(l));
        for (int k = 1; k < KC; ++k) out.push_back(shear_u(l, k));
      }
    });
    return out;
  };
  const std::vector<float> one = once(1);
  ASSERT_GT(LA - 1, 4096);
  const std::vector<float> four = once(4);
  ASSERT_EQ(one.size(), four.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < one.size(); ++i) differ += one[i] != four[i];
  EXPECT_EQ(differ, 0u);
  double sum = 0.0;
  for (float x : one) sum += std::fabs(x);
  EXPECT_GT(sum, 0.0);
}

}  // namespace
}  // namespace tamo

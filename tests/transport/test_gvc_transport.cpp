// Transport on generalized vertical layers: a grid whose cells use every
// layer gives the sigma results to the bit, a closed basin over a sloping
// bed keeps its salt and makes no new extrema with the dead layers held at
// 0, and the vertical diffusion runs over each cell's active layers only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/gvc_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport.hpp"
#include "transport/transport_fixture.hpp"

namespace tamo {
namespace {

using testing::cell;
using testing::ScratchDir;

constexpr int NX = 8, NY = 6, KL = 4;

// A basin of four layers with count(i) active layers in column i.
void stretched_basin(const ScratchDir& dir, const std::function<int(int)>& count, int fct) {
  testing::build_transport_basin(dir, NX, NY, KL);
  ASSERT_EQ(testing::gvc_layers(dir, [&](int i, int) { return count(i - 1); }), 0);
  TRANSW(1) = 1;
  ADVOPT2(1) = 1;
  ADVOPT3(1) = fct;
  std::uint32_t s = 12345u;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      s = s * 1664525u + 1013904223u;
      const float c = 30.0f * float(s >> 8) * (1.0f / 16777216.0f);
      SAL(L, K) = SAL1(L, K) = K < KGVCP(L) ? 0.0f : c;
      if (K < KC) AB(L, K) = LGVCW(L, K) ? 0.01f * GVCSCLI(L) / HP(L) : 0.0f;
    }
}

// The gyre of the stretched basin's open face layers (transport fixture).
void stretched_flows(int pass) { testing::gvc_gyre_flows(NX, NY, pass); }

double stretched_mass() {
  double m = 0.0;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L)
      m += double(SAL(L, K)) * DZC(K) * GVCSCL(L) * double(HP(L)) * double(CELLAREA(L));
  return m;
}

TEST(GeneralizedTransport, AllActiveGridGivesTheSigmaStepToTheBit) {
  for (int fct : {0, 1, 2, 3}) {
    SCOPED_TRACE("FCTOPT " + std::to_string(fct));
    std::vector<float> sigma;
    for (bool gvc : {false, true}) {
      ScratchDir dir("gvc_all");
      stretched_basin(dir, [](int) { return KL; }, fct);
      ASSERT_EQ(testing::run_with_logs(dir,
                                       [gvc] {
                                         for (int p = 0; p < 12; ++p) {
                                           stretched_flows(p);
                                           if (gvc)
                                             CALCONCGVC(2, 1);
                                           else
                                             CALCONC(2, 1);
                                           testing::next_pass();
                                         }
                                       }),
                0);
      std::vector<float> now(SAL.data(), SAL.data() + SAL.size());
      if (!gvc)
        sigma = now;
      else
        EXPECT_TRUE(now == sigma);
    }
  }
}

TEST(GeneralizedTransport, StretchedClosedBasinKeepsItsSaltAndItsRange) {
  for (int fct : {0, 1}) {
    SCOPED_TRACE("FCTOPT " + std::to_string(fct));
    ScratchDir dir("gvc_slope");
    stretched_basin(dir, [](int i) { return std::max(1, KL - i / 2); }, fct);
    const double m0 = stretched_mass();
    static double worst;
    static float lo, hi;
    static bool dead_stay_zero;
    worst = 0.0;
    lo = 1e30f, hi = -1e30f;
    dead_stay_zero = true;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [m0] {
                                       for (int p = 0; p < 500; ++p) {
                                         stretched_flows(p);
                                         CALCONCGVC(2, 1);
                                         worst = std::max(worst, std::fabs(stretched_mass() - m0) / m0);
                                         for (int K = 1; K <= KC; ++K)
                                           for (int L = 2; L <= LA; ++L) {
                                             if (K < KGVCP(L)) {
                                               dead_stay_zero = dead_stay_zero && SAL(L, K) == 0.0f;
                                               continue;
                                             }
                                             lo = std::min(lo, SAL(L, K));
                                             hi = std::max(hi, SAL(L, K));
                                           }
                                         testing::next_pass();
                                       }
                                     }),
              0);
    // Float contents: the sigma scheme drifts by about 4e-5 over the same
    // 500 passes of this basin with every layer active.
    EXPECT_LT(worst, 1e-4);
    EXPECT_TRUE(dead_stay_zero);
    EXPECT_GE(lo, -1e-4f);
    EXPECT_LE(hi, 30.0f + 1e-3f);
  }
}

// KC 4: a cell of two active layers and one of one, then the cell of two
// with its vertical-flow switch off.
TEST(GeneralizedTransport, VerticalDiffusionStaysInTheActiveLayers) {
  ScratchDir dir("gvc_vdif");
  testing::build_transport_basin(dir, 2, 1, KL);
  ASSERT_EQ(testing::gvc_layers(dir, [](int i, int) { return i == 2 ? 2 : 1; }), 0);  // grid column 2: water column 1
  TRANSW(1) = 1;
  const int two = cell(1, 1), one = cell(2, 1);
  ASSERT_EQ(KGVCP(two), 3);
  ASSERT_EQ(KGVCP(one), 4);
  AB.fill(0.002f);
  auto set = [&] {
    for (int L : {two, one}) {
      SAL(L, 1) = 5.0f;
      SAL(L, 2) = 7.0f;
      SAL(L, 3) = 10.0f;
      SAL(L, 4) = 20.0f;
    }
  };
  set();
  diffuse_constituents_vertically_gvc(600.0f);
  EXPECT_EQ(SAL(two, 1), 5.0f);
  EXPECT_EQ(SAL(two, 2), 7.0f);
  EXPECT_NEAR(SAL(two, 3) + SAL(two, 4), 30.0f, 2e-5f);
  EXPECT_GT(SAL(two, 3), 10.0f);
  for (int K = 1; K <= KC; ++K) EXPECT_EQ(SAL(one, K), K == 1 ? 5.0f : K == 2 ? 7.0f : K == 3 ? 10.0f : 20.0f);
  // A uniform active column stays uniform over a different layer below.
  set();
  SAL(two, 3) = SAL(two, 4) = 12.0f;
  diffuse_constituents_vertically_gvc(600.0f);
  EXPECT_NEAR(SAL(two, 3), 12.0f, 1e-5f);
  EXPECT_NEAR(SAL(two, 4), 12.0f, 1e-5f);
  EXPECT_EQ(SAL(two, 2), 7.0f);
  // No vertical flow, no mixing.
  set();
  for (int K = 0; K <= KC; ++K) SWBK2(two, K) = 0.0f;
  diffuse_constituents_vertically_gvc(600.0f);
  EXPECT_EQ(SAL(two, 3), 10.0f);
  EXPECT_EQ(SAL(two, 4), 20.0f);
}

// The wet-cell form: an isolated cell (dry-state code 2) of two active
// layers stretched twice holds its concentrations through the pass.
TEST(GeneralizedTransport, IsolatedStretchedCellHoldsItsConcentrations) {
  ScratchDir dir("gvc_isolated");
  stretched_basin(dir, [](int i) { return std::max(1, KL - i / 2); }, 0);
  ADVOPT2(1) = 0;
  AB.fill(0.0f);
  IDTDHDT = 1;
  allocate_upwind_tables();  // their reader is on from here
  static int iso;
  iso = cell(5, 3);
  ASSERT_EQ(KGVCP(iso), 3);
  WETMASK(iso) = false;
  IDRYST(iso) = 2;
  static std::vector<float> held;
  held.clear();
  for (int K = 1; K <= KC; ++K) held.push_back(SAL(iso, K));
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     stretched_flows(0);
                                     for (int K = 1; K <= KC; ++K)
                                       UHDY2(iso, K) = UHDY2(iso + 1, K) = VHDX2(iso, K) = VHDX2(LNCELL(iso), K) =
                                           W2(iso, K) = 0.0f;
                                     HP(iso) = H1P(iso);
                                     RHP(iso) = 1.0f / HP(iso);
                                     CALCONCGVC(2, 1);
                                   }),
            0);
  for (int K = 1; K <= KC; ++K) EXPECT_FLOAT_EQ(SAL(iso, K), held[static_cast<std::size_t>(K - 1)]) << K;
  IDTDHDT = 0;
}

}  // namespace
}  // namespace tamo

// Bottom drag coefficients by the log law, against hand values, and the
// viscosity of mud-laden water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "internal/internal.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/series.hpp"
#include "support/flow_fixture.hpp"
#include "support/gvc_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kStrip = {"99999", "9...9", "99999"};

// Face 3 of the strip, 2 m deep, previous bottom speed u1 along it.
void strip(int kc, float z0, float u1) {
  testing::flow_basin(kStrip, kc, [z0] {
    for (int l = 1; l <= LC; ++l) ZROUGH(l) = z0;
  });
  for (int l = 1; l <= LC; ++l)
    for (int k = 1; k <= KC; ++k) U1(l, k) = U(l, k) = u1;
}

float log_cap() {
  const float r = std::log(7.5f) - 1.0f;
  return 0.16f / (r * r);
}

TEST(BottomDrag, LogLawsAndTheirLimits) {
  struct Case {
    const char* what;
    int kc, layer_law, friction_weights, dynamic;
    float z0, u1;
    int calls;
    float stbx;
  };
  const float smooth = 0.0258f * std::pow(4.0f, 0.2857143f) * 0.2857143f * 1e-6f * 0.5f / 0.5f;
  const float rough6 = 0.16f / std::pow(std::log(1.0f + 0.25f * 2.0f / 1.0001e-6f), 2.0f);
  const float rough = 0.16f / std::pow(std::log(6.0f), 2.0f);  // z0 = 0.1 m, half of 2 m over it
  const Case cases[] = {
      {"one layer, depth under 7.5 roughness heights: the cap", 1, 0, 0, 0, 0.5f, 1e-3f, 1, log_cap()},
      {"one layer, deep: the depth-averaged law", 1, 0, 0, 0, 0.01f, 1e-3f, 1,
       0.16f / std::pow(std::log(200.0f) - 1.0f, 2.0f)},
      {"one layer with the layer law", 1, 1, 0, 0, 0.1f, 1e-3f, 2,
       0.16f / std::pow(std::log(11.0f), 2.0f)},
      {"roughness 1e-6 is smooth", 2, 0, 0, 0, 1e-6f, 0.5f, 2, smooth},
      {"roughness 1.0001e-6 is rough", 2, 0, 0, 0, 1.0001e-6f, 0.5f, 2, rough6},
      {"first call: the unlimited rough law even on a smooth bed", 2, 0, 0, 0, 1e-6f, 0.5f, 1,
       0.16f / std::pow(std::log(1.0f + 0.25f * 2.0f / 1e-6f), 2.0f)},
      {"fast flow limited by 0.5 H / (2 dt u)", 2, 0, 0, 0, 0.1f, 5.0f, 2, 0.5f * 2.0f / (20.0f * 5.0f)},
      {"friction weights 1: limit factor 10", 2, 0, 1, 0, 0.1f, 5.0f, 2, rough},
      {"dynamic step: rough law unlimited", 2, 0, 0, 1, 0.1f, 5.0f, 2, rough},
  };
  for (const Case& c : cases) {
    ScratchDir dir("taub");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       strip(c.kc, c.z0, c.u1);
                                       IBSTROPT4 = c.layer_law;
                                       IBSTROPT3 = c.friction_weights;
                                       IDTDYN = c.dynamic;
                                       COEFR4 = 4.0f;
                                       for (int n = 1; n <= c.calls; ++n) CALTAUB(2, 1);
                                     }),
              0);
    EXPECT_NEAR(STBX(3), c.stbx, 1e-4f * c.stbx) << c.what;
    EXPECT_EQ(STBXINI(3), 1.0f) << c.what;
  }
}

// Generalized vertical layers: the face between the two-layer cell (2,2)
// and the three-layer cell (3,2) has its bottom active layer 2, stretched
// 1.5 times. The log law spans that layer and the speed limit takes its
// velocity; layer 1 below holds a stale velocity that must not count.
TEST(BottomDrag, GeneralizedLayersUseTheFacesBottomActiveLayer) {
  struct Case {
    const char* what;
    float u1;
    int calls;
  };
  const Case cases[] = {{"first call: the rough law over the stretched layer", 1e-3f, 1},
                        {"fast flow in the active layer: the limit", 5.0f, 2}};
  for (const Case& c : cases) {
    ScratchDir dir("taub_gvc");
    ASSERT_EQ(testing::run_with_logs(dir, [&] { strip(3, 0.1f, c.u1); }), 0);
    for (int cc = 0; cc <= 8; ++cc) TRANSW(cc) = 0;
    ASSERT_EQ(testing::gvc_layers(dir, [](int i, int) { return i == 2 ? 2 : 3; }), 0);
    ASSERT_EQ(KGVCU(3), 2);
    ASSERT_EQ(GVCSCU(3), 1.5f);
    for (int l = 1; l <= LC; ++l) U1(l, 1) = c.u1 > 1.0f ? 0.0f : 50.0f;
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       for (int n = 1; n <= c.calls; ++n) CALTAUB(2, 1);
                                     }),
              0);
    const float arg = 1.0f + 0.5f * 1.5f * DZC(2) * H1U(3) / 0.1f;
    const float law = 0.16f / std::pow(std::log(arg), 2.0f);
    const float expected = c.calls == 1 ? law : std::min(law, 0.5f * H1U(3) / (20.0f * c.u1));
    EXPECT_NEAR(STBX(3), expected, 1e-4f * expected) << c.what;
  }
}

// In one block of faces: a dry cell keeps the coefficient of the previous
// call, a smooth-bed cell takes the viscous law and the rough wet cell
// beside them the layer law, each as on a bed that is all of its kind.
TEST(BottomDrag, DrySmoothAndRoughCellsOfOneBlockEachTakeTheirOwnLaw) {
  // Second-call coefficients of faces 2..4 with cell 3 of roughness z03
  // and cell 4 dry or wet.
  auto run = [](float z03, bool dry4) {
    ScratchDir dir("taub");
    EXPECT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       strip(2, 0.1f, 1e-3f);
                                       ZROUGH(3) = z03;
                                       CALTAUB(2, 1);
                                       WETMASK(4) = !dry4;
                                       STBX(4) = 7.0f;
                                       CALTAUB(2, 1);
                                     }),
              0);
    return std::vector<float>{STBX(2), STBX(3), STBX(4)};
  };
  const std::vector<float> rough = run(0.1f, false), smooth = run(1e-6f, false), mixed = run(1e-6f, true);
  EXPECT_EQ(mixed[0], rough[0]);
  EXPECT_EQ(mixed[1], smooth[1]);
  EXPECT_NE(smooth[1], rough[1]);
  EXPECT_EQ(mixed[2], 7.0f);
  EXPECT_NE(rough[2], 7.0f);
}

TEST(BottomDrag, FrictionWeightsFollowTheOption) {
  struct Case {
    int option;
    float explicit_weight, implicit_weight, limit;
  };
  const Case cases[] = {{-1, 1.0f, 0.0f, 0.5f}, {0, 1.0f, 0.0f, 0.5f}, {1, 0.45f, 0.55f, 10.0f},
                        {2, 0.0f, 1.0f, 100.0f}};
  for (const Case& c : cases) {
    ScratchDir dir("taub");
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       strip(2, 0.01f, 0.1f);
                                       IBSTROPT3 = c.option;
                                       CALTAUB(2, 1);
                                     }),
              0);
    EXPECT_EQ(BFEXPWT, c.explicit_weight) << c.option;
    EXPECT_EQ(BFIMPWT, c.implicit_weight) << c.option;
    EXPECT_EQ(CDLIMFAC, c.limit) << c.option;
  }
}

TEST(BottomDrag, MudViscosityIsContinuousThroughItsBreakPoints) {
  EXPECT_FLOAT_EQ(VISMUD(0.0f), 1e-6f);
  EXPECT_NEAR(VISMUD(25667.0f), 1e-6f * std::pow(10.0f, 3.000036f), 1e-8f);
  for (float c : {25667.0f, 36667.0f}) {
    const float below = VISMUD(c - 0.01f), above = VISMUD(c + 0.01f);
    EXPECT_NEAR(below, above, 1e-5f * above) << c;
  }
  EXPECT_NEAR(VISMUD(40000.0f), 1e-6f * std::pow(10.0f, 1.52646e-6f * 40000.0f + 3.125f), 1e-7f);
}

// Vegetation: a cell without a class gives its faces no resistance; a class
// outside the table stops the run before the first step.
TEST(BottomDrag, VegetationClassesOfTheCells) {
  ScratchDir dir("taub");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     strip(2, 0.01f, 0.1f);
                                     IVEGSW = 1;
                                     NVEGCLS = 1;
                                     for (RArr1* a : {&VEGDIA, &VEGHT, &VEGFAC4, &VEGAREA, &VEGPORC})
                                       a->allocate(1);
                                     VEGDIA(1) = 0.01f;
                                     VEGHT(1) = 5.0f;
                                     VEGFAC4(1) = 1.0f;
                                     VEGAREA(1) = 0.2f;
                                     VEGPORC(1) = 0.8f;
                                     IVEGTYP(2) = 0;
                                     IVEGTYP(3) = 1;
                                     IVEGTYP(4) = 1;
                                     CALTAUB(2, 1);
                                     CALTAUB(2, 1);
                                   }),
            0);
  EXPECT_EQ(VEGFU(2, 1), 0.0f);
  // Face 4 between two vegetated cells: 0.25 / dx cd dx (h a + h a), a = 0.25 per m.
  EXPECT_NEAR(VEGFU(4, 1), 0.25f / 100.0f * (100.0f * 2.0f * 0.25f * 2.0f), 1e-5f);
  EXPECT_NEAR(VEGFU(4, 2), VEGFU(4, 1), 1e-7f);
  // Face 3 has the class-0 cell 2 on its west side: half of it.
  EXPECT_NEAR(VEGFU(3, 1), 0.5f * VEGFU(4, 1), 1e-6f);

  ScratchDir bad("taub");
  std::string console;
  EXPECT_NE(testing::run_with_logs(bad,
                                   [] {
                                     strip(1, 0.01f, 0.1f);
                                     IVEGSW = 1;
                                     NVEGCLS = 1;
                                     IVEGTYP(3) = 2;
                                     CALTAUB(2, 1);
                                   },
                                   &console),
            0);
  EXPECT_NE(console.find("DXDY.INP"), std::string::npos) << console;
  EXPECT_NE(console.find("I,J = 3,2"), std::string::npos) << console;
}

// With IVEGSW = 2 every call appends three records per cell to "CBOT.LOG",
// which the first call starts afresh.
TEST(BottomDrag, VegetationLogOfEveryCall) {
  ScratchDir dir("taub");
  dir.write("CBOT.LOG", "an older run\n");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     strip(2, 0.01f, 0.1f);
                                     IVEGSW = 2;
                                     NVEGCLS = 1;
                                     for (RArr1* a : {&VEGDIA, &VEGHT, &VEGFAC4, &VEGAREA, &VEGPORC})
                                       a->allocate(1);
                                     VEGPORC(1) = 0.8f;
                                     for (int l = 1; l <= LC; ++l) IVEGTYP(l) = 1;
                                     N = 7;
                                     CALTAUB(2, 1);
                                     CALTAUB(2, 1);
                                     IVEGSW = 0;
                                   }),
            0);
  const std::vector<std::string> log = dir.lines("CBOT.LOG");
  ASSERT_EQ(log.size(), 18u);
  EXPECT_EQ(log[0].substr(0, 20), "    7    2    2    1");
  EXPECT_EQ(log[0].size(), 20u + 5u * 12u);
  EXPECT_EQ(log[0].substr(20, 12), "  0.8000E+00");
  EXPECT_EQ(log[1].size(), 15u + 2u * 12u);
  EXPECT_EQ(log[1].substr(0, 15), std::string(15, ' '));
}

}  // namespace
}  // namespace tamo

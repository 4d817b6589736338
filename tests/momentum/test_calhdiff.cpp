// Horizontal eddy viscosity and diffusion terms against worked values, the
// log-law wall shear, and the layout of the diagnostic files.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "momentum/momentum.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kBasin = {"9999999", "9.....9", "9.....9", "9.....9", "9.....9",
                                         "9.....9", "9999999"};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) out.push_back(s);
  return out;
}

// U growing by 0.01 m/s per 100 m column, the same in every row: tension
// 1e-4 1/s and no shear away from the walls, so the centre viscosity is
// AHDCOEF D^2 1e-4 + AHBKG = 0.1 + AHBKG; with a constant viscosity of
// 1 m2/s over 10 m of water, tension 2e-4 in a cell and 1e-4 in its west
// neighbour give HDFUX = 100 10 1 (2e-4 - 1e-4) = 0.1.
TEST(HorizontalDiffusion, WorkedViscosityAndNormalStressFlux) {
  ScratchDir dir("hdiff");
  float ahcell = 0.0f, hdfux = 0.0f, hdfuy = 0.0f;
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin(kBasin, 1);
                                     IHDIFF = 1;
                                     AHDCOEF = 0.1f;
                                     AHBKG = 0.5f;
                                     for (int l = 2; l <= LA; ++l) U(l, 1) = 0.01f * IL(l);
                                     U(LC, 1) = 0.0f;
                                     CALHDIFF();
                                     const int c = LIJMAP(4, 4);
                                     ahcell = AHCELL(c, 1);
                                     hdfuy = HDFUY(c, 1);
                                   }),
            0);
  EXPECT_NEAR(ahcell, 0.6f, 1e-6f);
  EXPECT_NEAR(hdfuy, 0.0f, 1e-9f);
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin(kBasin, 1, [] {
                                       for (int l = 1; l <= LC; ++l) {
                                         HSTATIC(l) = 10.0f;
                                         BELV(l) = -10.0f;
                                       }
                                     });
                                     IHDIFF = 1;
                                     AHDCOEF = 0.0f;
                                     AHBKG = 1.0f;
                                     const int c = LIJMAP(4, 4);
                                     for (int j = 2; j <= 6; ++j) {
                                       U(LIJMAP(3, j), 1) = 0.0f;
                                       U(LIJMAP(4, j), 1) = 0.01f;
                                       U(LIJMAP(5, j), 1) = 0.03f;
                                     }
                                     CALHDIFF();
                                     hdfux = HDFUX(c, 1);
                                   }),
            0);
  EXPECT_NEAR(hdfux, 0.1f, 1e-6f);
}

TEST(HorizontalDiffusion, UniformFlowDiffusesNothingAwayFromTheWalls) {
  ScratchDir dir("hdiff");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kBasin, 2);
                                     IHDIFF = 1;
                                     AHDCOEF = 0.2f;
                                     AHBKG = 0.3f;
                                     U.fill(0.4f);
                                     V.fill(-0.2f);
                                     CALHDIFF();
                                   }),
            0);
  for (int i = 3; i <= 5; ++i)
    for (int j = 3; j <= 5; ++j) {
      const int l = LIJMAP(i, j);
      for (int k = 1; k <= KC; ++k) {
        EXPECT_FLOAT_EQ(AHCELL(l, k), 0.3f);
        EXPECT_FLOAT_EQ(AHCORN(l, k), 0.3f);
        for (RArr2* f : {&HDFUX, &HDFUY, &HDFVX, &HDFVY}) EXPECT_NEAR((*f)(l, k), 0.0f, 1e-9f);
      }
    }
}

// A one-row channel of 10 m cells between walls: with AHDCOEF = 0.1 and a
// wall roughness of 0.01 m the wall factor is 0.2035, so 1 m/s along the
// channel has a wall shear of 0.02035 1/s: positive at the south wall,
// negative at the north wall.
TEST(HorizontalDiffusion, LogLawWallShearOfAChannel) {
  ScratchDir dir("hdiff");
  float south = 0.0f;
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [&] {
                                     testing::flow_basin({"99999", "9...9", "99999"}, 1, [] {
                                       for (int l = 1; l <= LC; ++l) DXCELL(l) = DYCELL(l) = 10.0f;
                                     });
                                     IHDIFF = 2;
                                     AHDCOEF = 0.1f;
                                     AHDPAR = 0.01f;
                                     N = 2;
                                     U.fill(1.0f);
                                     CALHDIFF();
                                     south = SHRRATE(3, 1);
                                   }),
            0);
  EXPECT_NEAR(south, 0.02035f, 2e-5f);
  const std::vector<std::string> shear = lines(dir.read("AHSXY.DIA"));
  ASSERT_EQ(shear.size(), 3u);
  EXPECT_EQ(shear[1].substr(0, 10), "    3    2");
  EXPECT_EQ(shear[1].substr(36, 13), "  -0.2035E-01") << shear[1];
  EXPECT_EQ(lines(dir.read("AHNN.DIA")).size(), 3u);
  EXPECT_EQ(lines(dir.read("AHDIFF.DIA")).size(), 3u);
}

TEST(HorizontalDiffusion, DiagnosticFilesOfTheSecondStep) {
  ScratchDir dir("hdiff");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin({"99999", "9...9", "99999"}, 2);
                                     IHDIFF = 1;
                                     AHDCOEF = 0.0f;
                                     AHBKG = 0.7f;
                                     N = 2;
                                     CALHDIFF();
                                   }),
            0);
  const std::vector<std::string> rec = lines(dir.read("AHD2.DIA"));
  ASSERT_EQ(rec.size(), 6u);
  const char* order[] = {"    2    2    2    1", "    2    2    2    2", "    2    3    2    1",
                         "    2    3    2    2", "    2    4    2    1", "    2    4    2    2"};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(rec[r].substr(0, 20), order[r]) << rec[r];
  EXPECT_EQ(rec[0].size(), 20u + 6u * 13u);
  EXPECT_FALSE(dir.exists("AHNN.DIA"));
  EXPECT_EQ(lines(dir.read("AHDIFF.DIA")).size(), 3u);
  for (int l = 2; l <= LA; ++l)
    for (int k = 1; k <= KC; ++k) {
      EXPECT_EQ(AHCELL(l, k), 0.7f);
      EXPECT_EQ(AHCORN(l, k), 0.7f);
    }
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// Breaking waves add (R D)^0.3333 WVHDFAC1 H to the centre viscosity (and
// D / H WVHDFAC2 T^2 R): at full ramp, D = 8e-3 (m/s)^3 in 2 m of water
// adds 0.19998 x 2 and 4e-3 x 0.5 x 16.
TEST(HorizontalDiffusion, WaveDissipationRaisesTheViscosity) {
  ScratchDir dir("hdiffwave");
  float still = 0.0f, waves = 0.0f;
  for (int option : {0, 2}) {
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kBasin, 1);
                                       IHDIFF = 1;
                                       AHDCOEF = 0.1f;
                                       AHBKG = 0.5f;
                                       IWAVEOPT = option;
                                       WVHDFAC1 = 1.0f, WVHDFAC2 = 0.5f, WVPRD = 4.0f, NWVRAMP = 0;
                                       WVDISS.fill(8.0e-3f);
                                       CALHDIFF();
                                       IWAVEOPT = 0;
                                       (option == 0 ? still : waves) = AHCELL(LIJMAP(4, 4), 1);
                                     }),
              0);
  }
  EXPECT_NEAR(waves - still, std::pow(8.0e-3f, 0.3333f) * 2.0f + 8.0e-3f / 2.0f * 0.5f * 16.0f, 1e-5f);
}

}  // namespace
}  // namespace tamo

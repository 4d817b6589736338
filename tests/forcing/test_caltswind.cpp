// Wind, atmosphere and ice cover: the drag law, the stress of a series
// wind, sheltering and one-cell channels, the transfer coefficients, the
// ice cover, the set-up listing and the wind-field checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "forcing/forcing.hpp"
#include "forcing_fixture.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::forcing_model;

TEST(WindDrag, CoefficientOverTheSpeedRanges) {
  const struct {
    float speed, cd;
  } cases[] = {
      {10.0f, 1.4197e-3f}, {7.0f, 1.22019e-3f},  {5.0f, 1.13240e-3f}, {4.9999f, 1.11958e-3f},
      {0.25f, 3.05255e-3f}, {0.1f, 3.05255e-3f}, {0.0f, 3.05255e-3f},
  };
  for (const auto& c : cases) EXPECT_NEAR(wind_drag_coefficient(c.speed), c.cd, 2e-7f) << c.speed;
}

// The set-up call and the first call of a run with this wind.
void wind_calls() {
  N = -1;
  CALTSWIND();
  N = 0;
  CALTSWIND();
}

TEST(Wind, SeriesWindTowardTheEastOnAnUnrotatedGrid) {
  forcing_model({"...", "...", "..."});
  testing::constant_wind(10.0f, 90.0f);
  for (int L = 2; L <= LA; ++L) WINDFAC(L) = 1.0f;
  const testing::ScratchDir dir("wind");
  ASSERT_EQ(testing::run_with_logs(dir, wind_calls), 0);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_NEAR(WINDVX(L), 10.0f, 1e-5f);
    EXPECT_NEAR(WINDVY(L), 0.0f, 1e-5f);
    EXPECT_NEAR(WINDSPD(L), 10.0f, 1e-5f);
    EXPECT_NEAR(TAUSX(L), 1.7036e-4f, 1e-8f);
    EXPECT_NEAR(TAUSY(L), 0.0f, 1e-10f);
  }
  const auto lines = dir.lines("WINDSHELT.OUT");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "    1    1     1.000000     1.000000    -0.000000    -0.000000     1.000000");
}

TEST(Wind, NoShelterCoefficientMeansNoWind) {
  forcing_model({"..."});
  testing::constant_wind(10.0f, 45.0f);
  const testing::ScratchDir dir("calm");
  ASSERT_EQ(testing::run_with_logs(dir, wind_calls), 0);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_EQ(WINDSPD(L), 0.0f);
    EXPECT_EQ(TAUSX(L), 0.0f);
    EXPECT_EQ(TAUSY(L), 0.0f);
  }
}

// Closes every face between a water cell and land, as a mask would.
void close_land_faces() {
  auto water = [](int I, int J) { return IJCT(I, J) >= 1 && IJCT(I, J) <= 8; };
  for (int L = 2; L <= LA; ++L) {
    SUB(L) = water(IL(L) - 1, JL(L)) ? 1.0f : 0.0f;
    SVB(L) = water(IL(L), JL(L) - 1) ? 1.0f : 0.0f;
  }
}

TEST(Wind, OneCellChannelsTakeTheWindAlongTheirAxis) {
  // A channel along x (row 2) with a channel along y leaving it (column 5).
  forcing_model({"    .", "    .", ".....", "     "});
  close_land_faces();
  testing::constant_wind(10.0f, 60.0f);  // east 8.66, north 5 m/s
  for (int L = 2; L <= LA; ++L) WINDFAC(L) = -0.5f;
  const testing::ScratchDir dir("chan");
  ASSERT_EQ(testing::run_with_logs(dir, wind_calls), 0);
  const float east = 10.0f * std::cos(30.0f / 57.29578f), north = 5.0f;
  const int lx = LIJMAP(2, 2);  // x-only channel cell
  EXPECT_LT(WSTRYX(lx), -99.0f);
  EXPECT_NEAR(WINDSPD(lx), 0.5f * east, 1e-4f);
  EXPECT_EQ(TAUSY(lx), 0.0f);
  EXPECT_NEAR(TAUSX(lx), 0.0012f * wind_drag_coefficient(0.5f * east) * 0.25f * east * east, 1e-9f);
  const int ly = LIJMAP(5, 4);  // y-only channel cell
  EXPECT_LT(WSTRXY(ly), -99.0f);
  EXPECT_NEAR(WINDSPD(ly), 0.5f * north, 1e-4f);
  EXPECT_EQ(TAUSX(ly), 0.0f);
  EXPECT_NEAR(TAUSY(ly), 0.0012f * wind_drag_coefficient(0.5f * north) * 0.25f * north * north, 1e-9f);
}

TEST(Wind, BlocksOfOpenCellsGiveTheBitsOfTheCellByCellForm) {
  // 400 cells, more than one block of cells; shelter factors that put the
  // speeds of a 10 m/s wind under all three drag laws.
  forcing_model(std::vector<std::string>(20, std::string(20, '.')));
  testing::constant_wind(10.0f, 60.0f);
  auto factors = [] {
    for (int L = 2; L <= LA; ++L) WINDFAC(L) = 0.02f + 0.097f * static_cast<float>(L % 11);
  };
  factors();
  const testing::ScratchDir dir("blocks");
  ASSERT_EQ(testing::run_with_logs(dir, wind_calls), 0);
  std::vector<float> open_x, open_y, open_speed;
  for (int L = 2; L <= LA; ++L) {
    open_x.push_back(TAUSX(L));
    open_y.push_back(TAUSY(L));
    open_speed.push_back(WINDSPD(L));
  }
  // One fully sheltered cell in each block sends the block through the
  // cell-by-cell form; it keeps its earlier speed and stress.
  factors();
  WINDFAC(10) = 0.0f;
  WINDFAC(300) = 0.0f;
  ASSERT_EQ(testing::run_with_logs(dir, wind_calls), 0);
  for (int L = 2; L <= LA; ++L) {
    EXPECT_EQ(TAUSX(L), open_x[L - 2]) << L;
    EXPECT_EQ(TAUSY(L), open_y[L - 2]) << L;
    EXPECT_EQ(WINDSPD(L), open_speed[L - 2]) << L;
  }
}

TEST(Atmosphere, TransferCoefficientsFromTheirFactors) {
  const struct {
    float factor, wind, coef;
  } cases[] = {
      {-0.5f, 0.0f, 0.0008f}, {-0.5f, 20.0f, 0.0021f}, {-1.0f, 0.0f, 0.001f}, {1.3f, 20.0f, 0.0013f}, {0.0f, 5.0f, 0.0f},
  };
  for (const auto& c : cases) {
    forcing_model({".."});
    testing::constant_atmosphere(1013.0f, 15.0f, 0.5f, 1, 0, 0, 0, 0);
    WNDCOF1 = WNDCOF2 = c.factor;
    for (int L = 2; L <= LA; ++L) WINDSPD(L) = c.wind;
    N = 1;
    CALTSWIND();
    EXPECT_NEAR(CEVAP(2), c.coef, 1e-7f) << c.factor << " " << c.wind;
    EXPECT_NEAR(CSENS(2), c.coef, 1e-7f) << c.factor << " " << c.wind;
  }
}

TEST(Atmosphere, HumidityFromTheWetBulbOrAsGiven) {
  forcing_model({".."});
  testing::constant_atmosphere(1000.0f, 20.0f, 15.0f, 0, 2e-7f, 1e-7f, 400.0f, 0.3f);
  N = 1;
  CALTSWIND();
  const float es = std::pow(10.0f, (0.7859f + 0.03477f * 20.0f) / (1.0f + 0.00412f * 20.0f));
  const float rh = 1.0f - 0.00066f * (1000.0f / es) * 5.0f;
  EXPECT_NEAR(VAPSAT(2), 23.36f, 0.01f);
  EXPECT_NEAR(RELHUM(2), rh, 1e-6f);
  EXPECT_NEAR(VAPRES(2), rh * es, 1e-4f);
  EXPECT_FLOAT_EQ(RAINFLX(2), 2e-7f);
  EXPECT_FLOAT_EQ(EVAPFLX(2), 1e-7f);
  EXPECT_FLOAT_EQ(SOLRAD(2), 400.0f);
  EXPECT_FLOAT_EQ(CLOUDCOV(2), 0.3f);
  EXPECT_FLOAT_EQ(AIRTEM(2), 20.0f);
}

// The ice cover series at cover (1 once rounded from 0.5) with its drag on
// moving surface water, under a wind series of 10 m/s toward the east or
// with no wind, on the grid of the picture.
void ice_model(const std::vector<std::string>& map, bool wind, float cover) {
  forcing_model(map);
  if (wind) {
    testing::constant_wind(10.0f, 90.0f);
    for (int L = 2; L <= LA; ++L) WINDFAC(L) = 1.0f;
  }
  ICEOPT = 1;
  NISER = 1;
  testing::size_series(testing::ice_heads(), 1, 2);
  testing::size_ice_values(1, 2);
  testing::set_times(testing::ice_heads(), 1, {-1e6f, 1e6f});
  ISERVAL1(1, 1) = ISERVAL1(2, 1) = cover;
  for (int L = 2; L <= LA; ++L) {
    U(L, 1) = 0.1f * static_cast<float>(L);
    V(L, 1) = -0.05f * static_cast<float>(L);
  }
}

TEST(Ice, CoverRoundsToFullIceAtOneHalf) {
  const struct {
    float cover;
    bool ice;
  } cases[] = {{0.49f, false}, {0.5f, true}, {0.9f, true}};
  for (const auto& c : cases) {
    ice_model({".."}, true, c.cover);
    U(2, 1) = 0.3f;
    V(2, 1) = 0.4f;
    const testing::ScratchDir dir("ice");
    ASSERT_EQ(testing::run_with_logs(dir, wind_calls), 0);
    SCOPED_TRACE(c.cover);
    EXPECT_EQ(ICECOVF(2), c.ice ? 1.0f : 0.0f);
    if (c.ice) {
      EXPECT_FLOAT_EQ(TAUSX(2), -0.001f * 0.5f * 0.3f);
      EXPECT_FLOAT_EQ(TAUSY(2), -0.001f * 0.5f * 0.4f);
      EXPECT_EQ(WINDSPD(2), 0.0f);
    } else {
      EXPECT_NEAR(TAUSX(2), 1.7036e-4f, 1e-8f);
      EXPECT_NEAR(WINDSPD(2), 10.0f, 1e-5f);
    }
  }
}

TEST(Wind, FieldWithTooFewKernelsStopsAtTheSetUpCall) {
  forcing_model({".."});
  NWSER = -1;
  NWFLOC = 8;
  NWFLD = 12;
  N = -1;
  try {
    CALTSWIND();
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.reason.find("\"WFSER.INP\""), std::string::npos) << s.reason;
  }
}

// The analytic wind field (NWSER, -1 or -2) of eight kernels centred on
// cell (1, 1), a uniform x wind of 2 m/s and the first kernel of each
// component, on the grid of the picture.
void kernel_wind_model(const std::vector<std::string>& map, int nwser) {
  forcing_model(map);
  NWSER = nwser;
  NWFLOC = 8;
  NWFLD = 22;
  testing::size_series(testing::wind_heads(), 1, 2);
  testing::set_times(testing::wind_heads(), 1, {-1e6f, 1e6f});
  WFSERVAL.allocate(2, 22);
  WFLOCX.allocate(8);
  WFLOCY.allocate(8);
  WFXFAC = WFYFAC = 1.0f;
  WFXADD = WFYADD = 0.0f;
  for (int k = 1; k <= 8; ++k) WFLOCX(k) = WFLOCY(k) = 1.0f;  // every kernel centred on cell (1, 1)
  for (int m = 1; m <= 2; ++m) {
    WFSERVAL(m, 1) = 2.0f;   // uniform x wind
    WFSERVAL(m, 4) = 1.0f;   // first kernel of x
    WFSERVAL(m, 15) = 0.5f;  // first kernel of y
  }
}

TEST(Wind, FieldOfKernelsAroundTheCentres) {
  kernel_wind_model({"..."}, -2);
  const testing::ScratchDir dir("kernel");
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir, [] { wind_calls(); N = 1; CALTSWIND(); }, &console), 0);
  EXPECT_EQ(console, " INITIALIZED WIND FORCING KERNALS\n");
  // Cell (3, 1) lies 2 from the centres: weight 2^1.5.
  const int L = LIJMAP(3, 1);
  const float w = std::pow(2.0f, 1.5f);
  EXPECT_NEAR(WKERN(L, 1), w, 1e-5f);
  EXPECT_NEAR(WINDVX(L), 2.0f + w, 1e-5f);
  EXPECT_NEAR(WINDVY(L), 0.5f * w, 1e-5f);
  EXPECT_EQ(dir.lines("WNDKERNAL.OUT").size(), 24u);
  const auto check = dir.lines("WNDFLDCK.OUT");
  ASSERT_EQ(check.size(), 4u);
  EXPECT_EQ(check[0].substr(0, 10), "    1    2");
}

// A wind series of 10 m/s over 400 cells (more than one block), with
// shelter factors under all three drag laws and, with sheltered, a fully
// sheltered cell in two of the blocks.
void series_wind_model(bool sheltered) {
  forcing_model(std::vector<std::string>(20, std::string(20, '.')));
  testing::constant_wind(10.0f, 60.0f);
  for (int L = 2; L <= LA; ++L) WINDFAC(L) = 0.02f + 0.097f * static_cast<float>(L % 11);
  if (sheltered) WINDFAC(10) = WINDFAC(300) = 0.0f;
}

// The pass's stress, kept and taken into the shear right sides inside the
// sweeps that form it, has the bits of the plain sequence (the stress
// copied, CALTSWIND, the shear loop) in every form of the forcing: the
// series wind with open and sheltered blocks, the kernel field, no wind,
// and the ice drag with and without wind. A sweep that left a cell's stress
// unkept or unused, or used the stress before the ice had changed it,
// differs.
TEST(Wind, ThePassStressKeepsAndUsesTheStressAsThePlainSequence) {
  const struct {
    const char* name;
    void (*model)();
  } cases[] = {
      {"series wind, open blocks", [] { series_wind_model(false); }},
      {"series wind, sheltered cells", [] { series_wind_model(true); }},
      {"kernel field", [] { kernel_wind_model({"...", "..."}, -1); }},
      {"no wind", [] { forcing_model({"...", "..."}); }},
      {"ice drag under the wind", [] { ice_model({"...", "..."}, true, 0.7f); }},
      {"ice drag without wind", [] { ice_model({"...", "..."}, false, 0.7f); }},
  };
  const float c = 0.37f;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    struct Result {
      std::vector<float> x, y, x1, y1, su, sv;
    };
    auto pass = [&](bool fused) {
      k.model();
      for (RArr1* a : {&TAUSX1, &TAUSY1}) a->ensure(LC);
      const testing::ScratchDir dir("pass_stress");
      EXPECT_EQ(testing::run_with_logs(dir, wind_calls), 0);
      // A stress of the pass before that no formula gives.
      for (int L = 2; L <= LA; ++L) {
        TAUSX(L) = 1.0e-5f * static_cast<float>(L);
        TAUSY(L) = -2.0e-5f * static_cast<float>(L);
      }
      std::vector<float> su(LA - 1), sv(LA - 1);
      for (int L = 2; L <= LA; ++L) {
        su[L - 2] = 0.5f + static_cast<float>(L);
        sv[L - 2] = 0.25f - static_cast<float>(L);
      }
      N = 1;
      auto call = [&] {
        if (fused) {
          surface_stress_for_pass(SurfaceStressUse{su.data(), sv.data(), c});
          return;
        }
        for (int L = 2; L <= LA; ++L) {
          TAUSX1(L) = TAUSX(L);
          TAUSY1(L) = TAUSY(L);
        }
        CALTSWIND();
        for (int L = 2; L <= LA; ++L) {
          su[L - 2] -= c * TAUSX(L);
          sv[L - 2] -= c * TAUSY(L);
        }
      };
      EXPECT_EQ(testing::run_with_logs(dir, call), 0);
      Result r{{}, {}, {}, {}, su, sv};
      for (int L = 2; L <= LA; ++L) {
        r.x.push_back(TAUSX(L));
        r.y.push_back(TAUSY(L));
        r.x1.push_back(TAUSX1(L));
        r.y1.push_back(TAUSY1(L));
      }
      return r;
    };
    const Result plain = pass(false), fused = pass(true);
    EXPECT_EQ(fused.x, plain.x);
    EXPECT_EQ(fused.y, plain.y);
    EXPECT_EQ(fused.x1, plain.x1);
    EXPECT_EQ(fused.y1, plain.y1);
    EXPECT_EQ(fused.su, plain.su);
    EXPECT_EQ(fused.sv, plain.sv);
    // The stress kept is the one the pass began with, and the new one moved.
    EXPECT_EQ(fused.x1[0], 2.0e-5f);
  }
}

}  // namespace
}  // namespace tamo

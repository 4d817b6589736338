// Surface and bed heat exchange: the worked surface budget, short-wave
// penetration and the column heat budget, the relaxation options, ice and
// dry cells, the bed-temperature profile and the heat the bed step keeps,
// and threaded passes equal to serial ones; the same on generalized vertical
// layers.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "forcing/forcing.hpp"
#include "forcing_fixture.hpp"
#include "platform/stop.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "support/gvc_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::forcing_model;

// The worked atmosphere: air at 15 deg C, vapour pressure 10 mbar, 1013
// mbar, wind 5 m/s, half cloud cover, 500 W/m2, both transfer
// coefficients 0.0013.
void worked_atmosphere(int L) {
  AIRTEM(L) = 15.0f;
  VAPRES(L) = 10.0f;
  ATMPRES(L) = 1013.0f;
  WINDSPD(L) = 5.0f;
  CLOUDCOV(L) = 0.5f;
  SOLRAD(L) = 500.0f;
  CEVAP(L) = CSENS(L) = 0.0013f;
}

void heat_model(int kc, int option, const std::vector<std::string>& map = {".."}) {
  forcing_model(map, kc);
  TRANSW(2) = 1;
  CLASSOPT(2) = option;
  DT = 60.0f;
  for (int L = 2; L <= LA; ++L) {
    worked_atmosphere(L);
    for (int K = 1; K <= kc; ++K) TEM(L, K) = 20.0f;
  }
}

TEST(SurfaceHeat, WorkedBudgetInOneLayer) {
  heat_model(1, 1);
  HTXOPT = 1;  // all short-wave in the surface layer
  CALHTEX(2);
  // Q = 1.1925e-4 - 1.345e-5 - 3.816e-5 - 1.596e-5 = 5.168e-5 deg C m/s
  // over 2 m for 60 s.
  EXPECT_NEAR(TEM(2, 1) - 20.0f, 60.0f * 5.168e-5f / 2.0f, 2e-5f);
  EXPECT_NEAR(TEM(2, 1) - 20.0f, 1.55e-3f, 1e-5f);
}

TEST(SurfaceHeat, ColumnGainsTheSurfaceFluxLessTheShortWaveThroughTheBed) {
  const float k1 = 0.8f, k2 = 2.5f, f1 = 0.4f, H = 2.0f;
  const float bed_fraction = f1 * std::exp(-k1 * H) + (1.0f - f1) * std::exp(-k2 * H);
  for (float bed : {0.0f, 1.0f}) {
    SCOPED_TRACE(bed);
    heat_model(3, 1);
    HTXOPT = 0;
    HTXCOF1 = k1;
    HTXCOF2 = k2;
    HTXCOF3 = f1;
    BEDHTX1 = bed;  // with a bed layer the short-wave at the bed stays in the bottom layer
    I2TLMODE = 0;   // a three-level pass off the correction step: no bed step
    NCORPER = 4;
    NCORCNT = 1;
    CALHTEX(2);
    float gain = 0.0f;
    for (int K = 1; K <= 3; ++K) gain += H * DZC(K) * (TEM(2, K) - 20.0f);
    // The surface flux of the worked budget without its short-wave part,
    // plus the short-wave the column keeps.
    const float others = 5.168e-5f - 1.1925e-4f;
    const float kept = 1.1925e-4f * (bed > 0.0f ? 1.0f : 1.0f - bed_fraction);
    EXPECT_NEAR(gain, 60.0f * (others + kept), 2e-6f);
  }
}

TEST(SurfaceHeat, AbsorptionOtherThanTheTwoFormsChangesNothing) {
  heat_model(2, 1);
  HTXOPT = 2;
  ICEOPT = 1;
  ICECOVF(2) = 1.0f;
  TEMICE = 0.0f;
  CALHTEX(2);
  EXPECT_EQ(TEM(2, 1), 20.0f);
  EXPECT_EQ(TEM(2, 2), 20.0f);
}

TEST(SurfaceHeat, RelaxationTowardTheReferenceTemperature) {
  heat_model(2, 3);
  TEMREF = 10.0f;
  HTXRATE3 = 1.0e-5f;
  for (int pass = 1; pass <= 3; ++pass) CALHTEX(2);
  // Each pass multiplies the surface excess by 1 - DELT HTXRATE3 KC / HP.
  const float factor = 1.0f - 60.0f * 1.0e-5f * 2.0f / 2.0f;
  EXPECT_NEAR(TEM(2, 2) - 10.0f, 10.0f * factor * factor * factor, 1e-5f);
  EXPECT_EQ(TEM(2, 1), 20.0f);
}

TEST(SurfaceHeat, RelaxationTowardTheAirAtTheSeventhColumnRate) {
  heat_model(2, 2);
  CLOUDCOV(2) = 2.0e-5f;  // exchange velocity (m/s)
  I2TLMODE = 0;
  CALHTEX(3);             // three-level pass: 120 s
  EXPECT_NEAR(TEM(2, 2), 20.0f - (120.0f / 0.5f) * 2.0e-5f * 0.5f * 5.0f, 1e-5f);
  EXPECT_EQ(TEM(2, 1), 20.0f);
}

TEST(SurfaceHeat, IceHoldsTheWaterAtTheIceTemperatureUnderEveryOption) {
  for (int option : {1, 2, 3}) {
    SCOPED_TRACE(option);
    heat_model(2, option);
    HTXOPT = 0;
    ICEOPT = 1;
    TEMICE = 0.5f;
    for (int L = 2; L <= LA; ++L) ICECOVF(L) = 1.0f;
    CALHTEX(2);
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= 2; ++K) EXPECT_FLOAT_EQ(TEM(L, K), 0.5f);
  }
}

TEST(SurfaceHeat, DryCellsTakeTheAirTemperatureNotBelowZero) {
  for (float air : {-5.0f, 12.0f}) {
    heat_model(2, 1);
    HTXOPT = 1;
    IWETDRY = 1;
    HP(2) = 0.01f;
    AIRTEM(2) = air;
    CALHTEX(2);
    EXPECT_EQ(TEM(2, 1), std::max(air, 0.0f));
    EXPECT_EQ(TEM(2, 2), std::max(air, 0.0f));
    EXPECT_NE(TEM(3, 2), std::max(air, 0.0f));
  }
  IWETDRY = 0;
}

TEST(SurfaceHeat, UnusableAtmosphereStopsNamingTheCell) {
  heat_model(1, 1);
  HTXOPT = 1;
  VAPRES(3) = -1.0f;
  try {
    CALHTEX(2);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.reason.find("\"ASER.INP\""), std::string::npos);
    EXPECT_NE(s.reason.find("I =    2 J =    1"), std::string::npos) << s.reason;
  }
}

// Bed of thickness thk with levels of the bed heat exchange (kb counts the
// water node), base temperature 10 deg C.
void bed_model(int kb, float thk, int profile) {
  heat_model(1, 1);
  HTXOPT = 1;
  for (int L = 2; L <= LA; ++L) SOLRAD(L) = 0.0f;
  NTEMBL = kb;
  TEMBL.allocate(LC, std::max(kb, 8));
  BEDHTX1 = thk;
  BEDHTX2 = 0.0f;
  BEDHTX3 = 2.8e-7f;
  ITEMBPRF = profile;
  for (int L = 1; L <= LC; ++L) {
    TEMB(L) = 10.0f;
    for (int K = 1; K <= 8; ++K) TEMBL(L, K) = 10.0f;
  }
}

TEST(BedHeat, ProfileFromTheDampingDepthOfTheAnnualWave) {
  bed_model(3, 5.0f, 1);
  N = 1;  // the first bed step of two-level mode 1
  const testing::ScratchDir dir("bed");
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALHTBED(2); }), 0);
  const auto lines = dir.lines("TEMBINIT.OUT");
  ASSERT_EQ(lines.size(), 3u);
  // Damping depth 1.6765 m: the deeper layer at 11.07 deg C, the upper one
  // at 14.74 deg C.
  EXPECT_EQ(lines[0], "    1    1   0.6000E+02");
  EXPECT_EQ(lines[1], "    2    1    1    20.000    10.000    11.068    14.745     5.000");
}

TEST(BedHeat, WaterAndBedKeepTheirHeatUpToTheFluxFromBelow) {
  for (int kb : {2, 4, 12}) {
    SCOPED_TRACE(kb);
    bed_model(kb, 1.0f, 0);
    BEDHTX2 = 0.002f;
    U(2, 1) = U(3, 1) = 0.3f;
    for (int K = 1; K <= kb; ++K) TEMBL(2, K) = 12.0f;
    const float dzb = 1.0f / static_cast<float>(kb - 1), hw = 2.0f;
    auto heat = [&] {
      double h = hw * TEM(2, 1);
      for (int K = 1; K < kb; ++K) h += dzb * TEMBL(2, K);
      return h;
    };
    const double before = heat();
    const testing::ScratchDir dir("bedheat");
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALHTBED(2); }), 0);
    // Conduction from the base at 10 deg C into the deepest layer.
    const double from_below = 60.0 * 2.8e-7 / dzb * (10.0 - TEMBL(2, 1));
    EXPECT_NEAR(heat() - before, from_below, 2e-5);
    EXPECT_LT(TEM(2, 1), 20.0f);
    EXPECT_EQ(TEMBL(2, kb), TEM(2, 1));
    EXPECT_EQ(dir.lines("TEMBINIT.OUT").size(), 2u);  // one line per cell, no header
  }
}

TEST(BedHeat, StillWaterExchangesByTheFixedConductionTerm) {
  bed_model(2, 1.0f, 0);
  CALHTBED(2);
  // One bed layer at 10 deg C between the base at 10 and water at 20: with
  // ALPHA = 2.8e-7, COEF = 2.8e-7 / (2 x 1) the two-row system by hand.
  const float dt = 60.0f, alpha = 2.8e-7f, coef = 1.4e-7f, ratio = 0.5f;
  const float b1 = 1 / dt + alpha + coef, bw = 1 / dt + ratio * coef;
  const float d1 = 10 / dt + alpha * 10, dw = 20 / dt;
  const float xw = (dw + ratio * coef * d1 / b1) / (bw - ratio * coef * coef / b1);
  EXPECT_NEAR(TEM(2, 1), xw, 1e-5f);
}

TEST(BedHeat, EmptyCellIsLeftAlone) {
  bed_model(3, 1.0f, 0);
  HP(3) = 0.0f;
  TEM(3, 1) = 7.0f;
  CALHTBED(2);
  EXPECT_EQ(TEM(3, 1), 7.0f);
  EXPECT_EQ(TEMBL(3, 1), 10.0f);
  EXPECT_NE(TEMBL(2, 2), 10.0f);
}

TEST(BedHeat, TooFewLevelsStopBeforeTheFirstStep) {
  bed_model(1, 1.0f, 0);
  N = -1;
  try {
    CALTSWIND();
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.reason.find("CARD 46 ITEM 5"), std::string::npos) << s.reason;
  }
}

TEST(BedHeat, ThreeLevelRunsStepTheBedOncePerCorrectionPeriod) {
  bed_model(3, 1.0f, 0);
  I2TLMODE = 0;
  NCORPER = 4;
  const testing::ScratchDir dir("period");
  int steps = 0;
  ASSERT_EQ(testing::run_with_logs(dir, [&] {
              for (NCORCNT = 1; NCORCNT <= NCORPER; ++NCORCNT) {
                const float before = TEMBL(2, 2);
                CALHTEX(3);
                if (TEMBL(2, 2) != before) ++steps;
              }
            }),
            0);
  EXPECT_EQ(steps, 1);
}

// Both two-level modes step the heat with the dynamic step and the bed on
// every pass, its first bed step at the first pass.
TEST(BedHeat, TwoLevelModesStepSurfaceAndBedWithTheDynamicStep) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    heat_model(1, 1);
    HTXOPT = 1;
    I2TLMODE = mode;
    IDTDYN = 1;
    DTDYN = 30.0f;
    CALHTEX(2);
    EXPECT_NEAR(TEM(2, 1) - 20.0f, 30.0f * 5.168e-5f / 2.0f, 2e-5f);

    bed_model(3, 5.0f, 1);
    I2TLMODE = mode;
    IDTDYN = 1;
    DTDYN = 30.0f;
    N = 1;
    const testing::ScratchDir dir("dynbed");
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALHTEX(2); }), 0);
    EXPECT_NE(TEMBL(2, 2), 10.0f);
    const auto lines = dir.lines("TEMBINIT.OUT");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "    1    1   0.3000E+02");
  }
  IDTDYN = 0;
  I2TLMODE = 1;
}

TEST(ForcingThreads, ThreadedPassesEqualSerialOnes) {
  auto run = [](int threads) {
    omp_set_num_threads(threads);
    heat_model(3, 1, std::vector<std::string>(12, std::string(40, '.')));
    testing::constant_wind(7.5f, 200.0f);
    testing::constant_atmosphere(1005.0f, 11.0f, 0.7f, 1, 1e-7f, 0, 350.0f, 0.2f);
    WNDCOF1 = WNDCOF2 = -1.3f;
    HTXCOF1 = 0.5f;
    HTXCOF2 = 3.0f;
    HTXCOF3 = 0.45f;
    for (int L = 2; L <= LA; ++L) {
      WINDFAC(L) = 0.5f + 0.1f * static_cast<float>(L);
      HP(L) = 1.0f + 0.3f * static_cast<float>(L);
      RHP(L) = 1.0f / HP(L);
      for (int K = 1; K <= KC; ++K) TEM(L, K) = 5.0f + static_cast<float>(K + L);
    }
    N = 1;
    CALTSWIND();
    CALQSRC(2);
    CALHTEX(2);
    std::vector<float> out;
    for (int L = 2; L <= LA; ++L) {
      out.insert(out.end(), {TAUSX(L), TAUSY(L), WINDSPD(L), CEVAP(L), VAPRES(L), QSUME(L)});
      for (int K = 1; K <= KC; ++K) out.push_back(TEM(L, K));
    }
    return out;
  };
  const int saved = omp_get_max_threads();
  const std::vector<float> serial = run(1);
  const std::vector<float> threaded = run(4);
  omp_set_num_threads(saved);
  EXPECT_EQ(serial, threaded);
}

// ---- Generalized vertical layers: a grid whose cells use every layer
// gives the sigma results to the bit, a cell of fewer active layers keeps
// the column's short-wave in them (what reaches its bed in the bottom
// active layer) and relaxes its stretched surface layer as a sigma column
// of the same layers does, and the bed step warms the bottom active layer.

// Three cells, kc layers, the warm water of a summer afternoon under sun
// and wind; counts(i) active layers in column i.
void warm_cells(int kc, int option, const std::vector<int>& counts) {
  testing::forcing_model({"..."}, kc);
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  set_layer_constants();
  testing::ScratchDir dir("heat_gvc");
  ASSERT_EQ(testing::gvc_layers(dir, [&](int i, int) { return counts[static_cast<std::size_t>(i - 1)]; }), 0);
  TRANSW(2) = 1;
  CLASSOPT(2) = option;
  DT = 60.0f;
  HTXCOF1 = 1.0f;
  HTXCOF2 = 0.3f;
  HTXCOF3 = 0.45f;
  HTXRATE3 = 1e-3f;
  TEMREF = 8.0f;
  for (int L = 2; L <= LA; ++L) {
    worked_atmosphere(L);
    for (int K = 1; K <= KC; ++K) TEM(L, K) = K < KGVCP(L) ? 0.0f : 18.0f + static_cast<float>(K);
  }
}

void bed_layer(int levels) {
  NTEMBL = levels;
  TEMBL.allocate(LC, 8);
  BEDHTX1 = 1.0f;
  BEDHTX2 = 0.002f;
  BEDHTX3 = 2.8e-7f;
  ITEMBPRF = 0;
  for (int L = 1; L <= LC; ++L) {
    TEMB(L) = 10.0f;
    for (int K = 1; K <= 8; ++K) TEMBL(L, K) = 12.0f;
    for (int K = 1; K <= KC; ++K) U(L, K) = 0.2f;
  }
}

std::vector<float> temperatures() {
  std::vector<float> t;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) t.push_back(TEM(L, K));
  for (int L = 2; L <= LA && TEMBL.allocated(); ++L)
    for (int K = 1; K <= NTEMBL; ++K) t.push_back(TEMBL(L, K));
  return t;
}

TEST(SurfaceHeatGvc, AllActiveGridGivesTheSigmaResultsToTheBit) {
  struct Case {
    const char* what;
    int option, htxopt;
    bool bed;
  };
  const Case cases[] = {{"penetrating short-wave with the bed step", 1, 0, true},
                        {"short-wave at the surface", 1, 1, false},
                        {"relaxation toward the air", 2, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    warm_cells(3, c.option, {3, 3, 3});
    HTXOPT = c.htxopt;
    if (c.bed) bed_layer(3);
    testing::ScratchDir dir("heat_bit");
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALHTEX(2); }), 0);
    const std::vector<float> sigma = temperatures();
    warm_cells(3, c.option, {3, 3, 3});
    HTXOPT = c.htxopt;
    if (c.bed) bed_layer(3);
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALHTEXGVC(2); }), 0);
    EXPECT_EQ(temperatures(), sigma);
  }
}

// Column (1,1) uses two layers of three. With penetrating short-wave and a
// bed layer (no bed step in this pass) the whole short-wave stays in the
// active layers, as when it is all absorbed at the surface; the dead layer
// stays at 0.
TEST(SurfaceHeatGvc, ShortWaveStaysInTheActiveLayers) {
  auto heat_gain = [](int htxopt) {
    warm_cells(3, 1, {2, 3, 3});
    HTXOPT = htxopt;
    BEDHTX1 = 1.0f;
    I2TLMODE = 0;  // a three-level pass off the correction step: no bed step
    NCORPER = 4;
    NCORCNT = 1;
    const int L = LIJMAP(1, 1);
    double before = 0.0;
    for (int K = KGVCP(L); K <= KC; ++K) before += DZC(K) * GVCSCL(L) * HP(L) * TEM(L, K);
    CALHTEXGVC(2);
    EXPECT_EQ(TEM(L, 1), 0.0f);
    double after = 0.0;
    for (int K = KGVCP(L); K <= KC; ++K) after += DZC(K) * GVCSCL(L) * HP(L) * TEM(L, K);
    return after - before;
  };
  const double at_surface = heat_gain(1);
  const double spread = heat_gain(0);
  EXPECT_NEAR(spread, at_surface, 1e-5);  // float contents of about 40 deg C m
  // The bottom active layer took the short-wave that reached the bed.
  EXPECT_GT(TEM(LIJMAP(1, 1), 2), 20.0f);
}

// Two active layers of four against a sigma column of two layers of the
// same depth: the stretched surface layer relaxes at the same rate.
TEST(SurfaceHeatGvc, StretchedSurfaceLayerRelaxesAsTheSigmaLayerOfItsThickness) {
  struct Case {
    const char* what;
    int sigma_option, gvc_option;
  };
  const Case cases[] = {{"toward the air at the cloud-column rate", 2, 2},
                        {"toward the reference temperature", 3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::forcing_model({"..."}, 2);
    warm_cells(2, c.sigma_option, {2, 2, 2});
    const float start = TEM(2, 2);
    CALHTEX(2);
    const float sigma = TEM(2, 2);
    ASSERT_NE(sigma, start);
    warm_cells(4, c.gvc_option, {2, 2, 2});
    for (int L = 2; L <= LA; ++L) TEM(L, 4) = start;
    CALHTEXGVC(2);
    EXPECT_NEAR(TEM(2, 4), sigma, 1e-6f * sigma);
  }
}

TEST(SurfaceHeatGvc, BedStepWarmsTheBottomActiveLayer) {
  warm_cells(3, 1, {2, 3, 3});
  HTXOPT = 1;
  for (int L = 2; L <= LA; ++L) SOLRAD(L) = 0.0f;
  bed_layer(3);
  for (int L = 1; L <= LC; ++L) TEMBL(L, 2) = 30.0f;  // a warm bed under cool water
  const int L = LIJMAP(1, 1);
  const float bottom = TEM(L, 2);
  testing::ScratchDir dir("bed_gvc");
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALHTEXGVC(2); }), 0);
  EXPECT_GT(TEM(L, 2), bottom);
  EXPECT_EQ(TEM(L, 1), 0.0f);
  EXPECT_EQ(TEMBL(L, 3), TEM(L, 2));
}

}  // namespace
}  // namespace tamo

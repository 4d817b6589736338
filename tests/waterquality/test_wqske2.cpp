// The reference eutrophication kinetics on the 3 x 3 two-layer test basin
// of the control-file tests, read with kinetics option 2: nitrogen and
// phosphorus conserved in a closed box, first-order decay and reaeration
// against the trapezoidal rule and the exponential, the temperature index
// with its "ERROR.LOG" record, open-boundary cells, the oxygen clip, the
// macroalgal floor, the diurnal-oxygen and light files, and the second
// arrangement of the rate passes against the first.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "state/wqstep.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "waterquality/kinetics_basin.hpp"
#include "waterquality/wq_deck.hpp"
#include "waterquality/wqkinetics.hpp"
#include "waterquality/wqout.hpp"
#include "waterquality/wqtransport.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;
using testing::WqDeck;

using testing::close_the_box;
using testing::kinetic_step;
using testing::mass;
using testing::read_kinetics_basin;
using testing::silence_processes;

TEST(WqKinetics, ClosedBoxConservesNitrogenAndPhosphorus) {
  ScratchDir dir("wqske2_box");
  read_kinetics_basin(dir);
  close_the_box();
  const float pc = 1.0f / CPPRM1;
  auto nitrogen = [](int L, int K) {
    return double(ANCC) * WQWC(L, K, 1) + double(ANCD) * WQWC(L, K, 2) + double(ANCG) * WQWC(L, K, 3) +
           WQWC(L, K, 11) + WQWC(L, K, 12) + WQWC(L, K, 13) + WQWC(L, K, 14) + WQWC(L, K, 15) +
           double(ANCM) * WQWC(L, K, 22);
  };
  auto phosphorus = [pc](int L, int K) {
    return double(pc) * (WQWC(L, K, 1) + WQWC(L, K, 2) + WQWC(L, K, 3) + double(FPM7) * WQWC(L, K, 22)) +
           WQWC(L, K, 7) + WQWC(L, K, 8) + WQWC(L, K, 9) + WQWC(L, K, 10);
  };
  // Some oxygen and nitrate, so that nitrification and nitrate uptake run.
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      WQWC(L, K, 15) = 0.3f;
      WQWC(L, K, 19) = 8.0f;
    }
  const double n0 = mass(nitrogen), p0 = mass(phosphorus);
  const double nh40 = mass([](int L, int K) { return WQWC(L, K, 14); });
  for (int call = 0; call < 1000; ++call) kinetic_step();
  EXPECT_NEAR(mass(nitrogen), n0, 1.0e-4 * n0);
  EXPECT_NEAR(mass(phosphorus), p0, 1.0e-4 * p0);
  // The processes did run: ammonium moved.
  EXPECT_GT(std::fabs(mass([](int L, int K) { return WQWC(L, K, 14); }) - nh40), 0.01 * nh40);
}

// One pool that only decays: COD oxidised at a fixed rate k under ample
// oxygen; surface oxygen reaerating toward saturation with the deficit
// decaying alike.
TEST(WqKinetics, FirstOrderDecayFollowsTheTrapezoidalRule) {
  ScratchDir dir("wqske2_decay");
  read_kinetics_basin(dir);
  silence_processes();
  const float k = 0.4f;
  TTCODX.fill(k);
  KHCOD.fill(0.0f);
  const int L = 2;
  for (int LL = 2; LL <= LA; ++LL)
    for (int K = 1; K <= KC; ++K) {
      WQWC(LL, K, 18) = 10.0f;
      WQWC(LL, K, 19) = 1.0e6f;  // oxygen in excess; its loss to COD is negligible
    }
  const float h = DTWQO2;
  kinetic_step();
  EXPECT_FLOAT_EQ(WQWC(L, 1, 18), 10.0f * (1.0f - h * k) / (1.0f + h * k));
  const int calls = 200;
  for (int c = 1; c < calls; ++c) kinetic_step();
  const double exact = 10.0 * std::exp(-double(k) * DTWQ * calls);
  const double kd = double(k) * DTWQ;
  // Truncation error of the rule plus single-precision round-off per call.
  EXPECT_NEAR(WQWC(L, 1, 18), exact, 10.0 * calls * (kd * kd * kd / 12.0 + 1.2e-7));
}

// Growth of cyanobacteria alone, nitrogen limiting: the nitrogen factor of
// the call is the Monod factor of the start value, and the biomass follows
// the trapezoidal rule of the growth rate the call formed.
TEST(WqKinetics, GrowthTakesTheMonodFactorOfTheStartAndTheTrapezoidalRule) {
  ScratchDir dir("wqske2_growth");
  read_kinetics_basin(dir);
  silence_processes();
  PMC.fill(2.0f);
  DOCOMPSUM.deallocate();
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      WQWC(L, K, 1) = 1.0f;
      WQWC(L, K, 14) = 0.02f;
      WQWC(L, K, 15) = 0.0f;
      PO4DWQ(L, K) = 10.0f;
    }
  const int L = 5;
  const float xn = 0.02f / (KHNC + 0.02f), h = DTWQO2;
  kinetic_step();
  for (int K = 1; K <= KC; ++K) {
    SCOPED_TRACE(K);
    EXPECT_FLOAT_EQ(DOCOMPSUM(L, K, 1), xn);  // "NITROGEN_LIMIT_CYA"
    const float pc = WQPC(L, K);
    EXPECT_GT(pc, 0.0f);
    EXPECT_LE(pc, 2.0f * xn * 1.0001f);  // the light factor is at most 1
    EXPECT_FLOAT_EQ(WQWC(L, K, 1), (1.0f + h * pc) / (1.0f - h * pc));
    // Ammonium taken up is the carbon fixed times the N:C ratio.
    EXPECT_NEAR(0.02f - WQWC(L, K, 14), ANCC * (WQWC(L, K, 1) - 1.0f), 1.0e-7f);
  }
}

TEST(WqKinetics, ReaerationDeficitDecaysAndTheWindTermJoinsOptionsOneToFour) {
  ScratchDir dir("wqske2_reaeration");
  read_kinetics_basin(dir);
  silence_processes();
  REAC.fill(1.0f);
  WQKRO.fill(2.0f);
  WQTDKR.fill(1.0f);
  IWQKA.fill(0);
  WINDSPD.fill(6.0f);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) WQWC(L, K, 19) = 4.0f;
  const int L = 3;
  const float sat = dosat(20.0f, 0.0f);
  EXPECT_NEAR(sat, 9.09f, 0.01f);
  const float r = 1.0f / (HP(L) * DZC(KC)), h = DTWQO2, kr = 2.0f * r;
  kinetic_step();
  EXPECT_NEAR(sat - WQWC(L, KC, 19), (sat - 4.0f) * (1.0f - h * kr) / (1.0f + h * kr), 2.0e-6f);
  EXPECT_FLOAT_EQ(WQWC(L, 1, 19), 4.0f);  // no reaeration below the surface
  EXPECT_FLOAT_EQ(WQREAK(L), kr);         // option 0 ignores the wind

  // The velocity terms of the options, with the same wind term added.
  const float w = 6.0f, wt = 0.728f * std::sqrt(w) - 0.317f * w + 0.0372f * w * w;
  for (int LL = 2; LL <= LA; ++LL) {
    U(LL, KC) = 0.3f;
    V(LL, KC) = -0.4f;
  }
  const float hp = HP(L);
  const float ux = std::sqrt(0.3f * 0.3f + 0.4f * 0.4f);
  const float signed_max = std::sqrt(0.3f * 0.3f + (-0.4f) * (-0.4f));
  const struct {
    int option;
    float kv;
  } cases[] = {{1, 2.0f},
               {2, 2.0f * std::sqrt(ux / hp)},
               {3, 2.0f * std::pow(signed_max, 0.67f) / std::pow(hp, 1.85f)},
               {4, 2.0f * std::pow(signed_max, 0.67f) / std::pow(3.0f * hp * (1.0f - hp / (hp + 0.1524f)), 1.85f)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    IWQKA.fill(c.option);
    kinetic_step();
    EXPECT_NEAR(WQREAK(L), (c.kv + wt) * r, 1.0e-5f * (c.kv + wt) * r);
  }
}

TEST(WqKinetics, TemperatureIndexRoundsHalvesAwayAndReportsWaterOutsideTheTables) {
  NWQTD = 401;
  const struct {
    float t;
    int index;
  } cases[] = {{-30.0f, 1}, {-30.2f, 0}, {-29.625f, 3}, {20.0f, 201}, {70.0f, 401}, {70.2f, 402}};
  for (const auto& c : cases) EXPECT_EQ(wq::raw_temperature_index(c.t), c.index) << c.t;
  EXPECT_EQ(wq::raw_temperature_index(std::nanf("")), 0);

  ScratchDir dir("wqske2_temperature");
  read_kinetics_basin(dir);
  TEM(2, 2) = -30.2f;
  TEM(5, 1) = 80.0f;
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir, [] { kinetic_step(); }, &console), 0);
  EXPECT_EQ(dir.read("ERROR.LOG"),
            "\nERROR!! INVALID WATER TEMPERATURE, SUB WQSKE\n"
            "TIME, L, I, J, K, TWQ(L) =    0.00000   2   2   2   2  -30.2000\n"
            "\nERROR!! INVALID WATER TEMPERATURE, SUB WQSKE\n"
            "TIME, L, I, J, K, TWQ(L) =    0.00000   5   2   3   1   80.0000\n");
  EXPECT_NE(console.find(" I,J,K,TEM =     2    2    2  -0.3020E+02"), std::string::npos) << console;
  EXPECT_TRUE(std::isfinite(WQWC(2, 2, 19)));
}

TEST(WqKinetics, OpenBoundaryCellsKeepTheirStateOxygenIsClippedMacroalgaeFloored) {
  ScratchDir dir("wqske2_edges");
  read_kinetics_basin(dir);
  SCONC(4) = 0.0f;
  MALGMIN = 0.2f;
  MALGCELL.fill(1.0f);
  MALGCELL(6) = 0.0f;
  // A large COD demand would take all the oxygen and more.
  TTCODX.fill(500.0f);
  KHCOD.fill(0.0f);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      WQWC(L, K, 18) = 50.0f;
      WQWC(L, K, 19) = 1.0f;
      WQWC(L, K, 22) = 0.0f;
    }
  WQWC(6, 1, 22) = 3.0f;
  const RArr3 start = WQWC;
  kinetic_step();
  for (int K = 1; K <= KC; ++K)
    for (int nw = 1; nw <= 21; ++nw) {
      EXPECT_EQ(WQWC(4, K, nw), start(4, K, nw)) << nw;
      EXPECT_EQ(WQWCO(4, K, nw), 2.0f * start(4, K, nw)) << nw;
    }
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) EXPECT_GE(WQWC(L, K, 19), 0.0f);
  EXPECT_EQ(WQWC(2, 1, 19), 0.0f);
  EXPECT_EQ(WQWCO(2, 1, 19), 1.0f);  // start plus the clipped value
  EXPECT_EQ(WQWC(3, 1, 22), 0.2f);   // mapped: never below the floor
  EXPECT_EQ(WQWC(6, 1, 22), 0.0f);   // unmapped: none
  EXPECT_EQ(WQWC(3, 2, 22), 0.0f);   // macroalgae live in the bed layer only
}

TEST(WqKinetics, DiurnalOxygenAndLightFilesAppendTheirRecords) {
  ScratchDir dir("wqske2_files");
  read_kinetics_basin(dir);
  IWQDIUR = 1;   // threshold NSTEPREF/2 = 2 calls
  IWQLIGHT = 1;
  NDIURC = NLITC = 0;
  DOMINL.deallocate();
  DOMAXL.deallocate();
  KEBSUM.deallocate();
  KETSUM.deallocate();
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              kinetic_step();
              ++N;
              kinetic_step();
            }),
            0);
  const std::string diurn = dir.read("DIURNDO.OUT"), light = dir.read("LIGHT.OUT");
  // Time line and one line per cell: column, row, then KC minima and KC
  // maxima (2I5, 12F7.2) or the two extinction means (2I5, 12E12.4).
  EXPECT_EQ(diurn.substr(0, 23), "           1    0.0007\n");
  EXPECT_EQ(light.substr(0, 23), "           1    0.0007\n");
  std::size_t lines = 0;
  for (char c : diurn) lines += c == '\n';
  EXPECT_EQ(lines, 1u + 9u);
  const std::string first = diurn.substr(23, diurn.find('\n', 23) - 23);
  EXPECT_EQ(first.size(), 10u + 4u * 7u);
  EXPECT_EQ(first.substr(0, 10), "    2    2");
  EXPECT_EQ(DOMINL(2, 1), 1.0e6f);  // extremes reset after the record
  const std::string lfirst = light.substr(23, light.find('\n', 23) - 23);
  EXPECT_EQ(lfirst.size(), 10u + 4u * 12u);
  EXPECT_EQ(KEBSUM(2, 1), 0.0f);
}

// Eight layers give sixteen values a cell: twelve on the cell's line, four
// on a continuation line indented past the cell columns.
TEST(WqKinetics, RecordsOfManyLayersContinueBelowTheCellColumns) {
  ScratchDir dir("wqske2_files8");
  WqDeck d;
  d.data["C1"] = "2 21 2 2 401 2 21 3 2 26 0 1";
  std::string zmap = "ZONE MAP OF THE TEST BASIN\nEIGHT LAYERS\n  I  J  K  ZONE\n----\n";
  for (int k = 1; k <= 8; ++k)
    for (int j = 2; j <= 4; ++j)
      for (int i = 2; i <= 4; ++i)
        zmap += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k) + " 1\n";
  d.files["WQWCMAP.INP"] = zmap;
  d.write(dir, true);
  std::string console;
  ASSERT_EQ(testing::read_wq_control(dir, &console,
                                     [] {
                                       testing::set_cell_map(testing::ringed_map(3, 3), 8);
                                       testing::build_grid_through_geometry();
                                     }),
            0)
      << console;
  ASSERT_EQ(KC, 8);
  // No point-source or deposition loads: tables an earlier test sized for
  // fewer layers go.
  WQWPSL.deallocate();
  WQATML.deallocate();
  TEM.ensure(LC, KC);
  SAL.ensure(LC, KC);
  U.ensure(LC, KC);
  V.ensure(LC, KC);
  TEM.fill(20.0f);
  SAL.fill(0.0f);
  U.fill(0.0f);
  V.fill(0.0f);
  SCONC.fill(1.0f);
  ZTOPFR.ensure(KC);
  for (int K = 1; K <= KC; ++K) ZTOPFR(K) = float(KC - K) / float(KC);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) IWQZMAP(L, K) = 1;
  TSOUTFAC = TUNIT = 86400.0f;
  N = 0;
  NSTEPREF = 2;
  IWQDIUR = IWQLIGHT = 1;
  NDIURC = NLITC = 0;
  for (RArr2* a : {&DOMINL, &DOMAXL, &KEBSUM, &KETSUM, &KETOT}) a->deallocate();
  for (RArr2* a : {&CHLWQ, &PO4DWQ, &SADWQ, &TAMPWQ}) a->ensure(LC, KC);
  DOCOMPSUM.deallocate();
  for (RArr2* a : {&WQPC, &WQPD, &WQPG, &WQPM, &WQBMC, &WQBMD, &WQBMG, &WQBMM}) a->deallocate();
  ASSERT_EQ(testing::run_with_logs(dir, [] { kinetic_step(); }), 0);
  const std::string diurn = dir.read("DIURNDO.OUT"), light = dir.read("LIGHT.OUT");
  auto line = [](const std::string& s, int n) {
    std::size_t p = 0;
    for (int i = 0; i < n; ++i) p = s.find('\n', p) + 1;
    return s.substr(p, s.find('\n', p) - p);
  };
  EXPECT_EQ(line(diurn, 1).size(), 10u + 12u * 7u);
  EXPECT_EQ(line(diurn, 1).substr(0, 10), "    2    2");
  EXPECT_EQ(line(diurn, 2).size(), 10u + 4u * 7u);
  EXPECT_EQ(line(diurn, 2).substr(0, 10), std::string(10, ' '));
  EXPECT_EQ(line(light, 2).size(), 10u + 4u * 12u);
  EXPECT_EQ(line(light, 2).substr(0, 10), std::string(10, ' '));
  std::size_t lines = 0;
  for (char c : diurn) lines += c == '\n';
  EXPECT_EQ(lines, 1u + 2u * 9u);
}

TEST(WqKinetics, SecondArrangementGivesTheSameState) {
  ScratchDir dir("wqske2_second");
  read_kinetics_basin(dir);
  for (int L = 2; L <= LA; ++L) {
    TEM(L, 1) = 12.0f + float(L);
    SAL(L, 2) = 0.5f * float(L);
    U(L, 1) = 0.05f * float(L % 3);
    V(L, 2) = -0.02f * float(L);
  }
  const RArr3 start = WQWC;
  const RArr2 chl = CHLWQ, po4d = PO4DWQ, sad = SADWQ, tamp = TAMPWQ;
  DOCOMPSUM.deallocate();
  for (int c = 0; c < 5; ++c) kinetic_step(&WQSKE2);
  const RArr3 first = WQWC, comp = DOCOMPSUM;
  const RArr2 chl1 = CHLWQ;
  WQWC = start;
  CHLWQ = chl, PO4DWQ = po4d, SADWQ = sad, TAMPWQ = tamp;
  DOCOMPSUM.fill(0.0f);
  for (int c = 0; c < 5; ++c) kinetic_step(&WQSKE2B);
  float worst = 0.0f;
  for (int nw = 1; nw <= 22; ++nw)
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) {
        const float a = first(L, K, nw), b = WQWC(L, K, nw);
        worst = std::max(worst, std::fabs(a - b) / std::max(std::fabs(a), 1.0e-6f));
      }
  // The second form divides by 1 - A where the first multiplies by its
  // stored reciprocal: the states agree to single-precision round-off.
  EXPECT_LE(worst, 2.0e-6f);
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      EXPECT_NEAR(CHLWQ(L, K), chl1(L, K), 2.0e-6f * std::fabs(chl1(L, K)) + 1.0e-7f);
      for (int q = 1; q <= 33; ++q)
        EXPECT_NEAR(DOCOMPSUM(L, K, q), comp(L, K, q), 2.0e-6f * std::fabs(comp(L, K, q)) + 1.0e-6f) << q;
    }
}

}  // namespace
}  // namespace tamo

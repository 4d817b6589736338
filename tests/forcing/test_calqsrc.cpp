// Volume sources and sinks: point sources, pairs and structures moving
// water between cells, rating tables by hand, the volume limit, the table
// stops, rain and evaporation, and the listing files.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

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
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/jet_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::forcing_model;

// Four cells in a row (L = 2..5 at I = 1..4), 100 m square.
void row_model(int kc = 1) { forcing_model({"...."}, kc); }

void point_sources(int n) {
  NQSIJ = n;
  for (IArr1* a : {&IQSIJ, &JQSIJ, &LQS}) a->allocate(n);
  QSSERFAC.allocate(n);
  QSWFAC.allocate(n);
  QSWFAC.fill(1.0f);
  QSS.allocate(KC, n);
  NSERQS.allocate(n, Dim(0, NCMAX));
  CQS.allocate(KC, n, NCMAX);
}

void source_at(int i, int I, float q) {
  IQSIJ(i) = I;
  JQSIJ(i) = 1;
  LQS(i) = LIJMAP(I, 1);
  for (int K = 1; K <= KC; ++K) QSS(K, i) = q * DZC(K);
}

void pairs(int n) {
  NQWR = n;
  for (IArr1* a : {&IWRUP, &JWRUP, &KWRUP, &IWRDN, &JWRDN, &KWRDN, &NSERWR}) a->allocate(n);
  QWR.allocate(n);
  CQWR.allocate(n, NCMAX);
}

// One structure from cell (iu, 1) to (id, 1) (id 0: none) of the given kind
// with rating table 1 of heads hu (and hd for kind 2) and flows q(jU, jD).
void structure(int kind, int iu, int id, std::vector<float> hu, std::vector<float> hd,
               float (*q)(int ju, int jd)) {
  NQCTL = 1;
  for (IArr1* a : {&ICTLUP, &JCTLUP, &ICTLDN, &JCTLDN, &ICTLKIND, &NCTLTAB, &ICTLWOPT}) a->allocate(1);
  QCTL.allocate(KC, 1);
  QCTLREL.allocate(KC, 1);
  QCTLWFAC.allocate(1);
  QCTLWFAC(1) = 1.0f;
  ICTLUP(1) = iu;
  JCTLUP(1) = 1;
  ICTLDN(1) = id;
  JCTLDN(1) = id == 0 ? 0 : 1;
  ICTLKIND(1) = kind;
  NCTLTAB(1) = 1;
  NQCTLTAB = 1;
  const int m = static_cast<int>(hu.size());
  MQCTL.allocate(1);
  MQCTL(1) = m;
  for (RArr1* a : {&HUPADD, &HUPFAC, &HDWADD, &HDWFAC, &QCTLRLX}) a->allocate(1);
  HUPFAC(1) = HDWFAC(1) = 1.0f;
  HUPTAB.allocate(m, 1);
  HDWTAB.allocate(m, 1);
  QCTLTAB.allocate(m, m, KC, 1);
  for (int j = 1; j <= m; ++j) {
    HUPTAB(j, 1) = hu[static_cast<std::size_t>(j - 1)];
    if (!hd.empty()) HDWTAB(j, 1) = hd[static_cast<std::size_t>(j - 1)];
  }
  for (int ju = 1; ju <= m; ++ju)
    for (int jd = 1; jd <= m; ++jd)
      for (int K = 1; K <= KC; ++K) QCTLTAB(ju, jd, K, 1) = q(ju, jd);
}

// Heads 0, 1, 2, 4 m give 0, 10, 30, 50 m3/s.
float single_flow(int ju, int) { return ju == 1 ? 0.0f : ju == 2 ? 10.0f : ju == 3 ? 30.0f : 50.0f; }
float double_flow(int ju, int jd) { return 10.0f * static_cast<float>(ju) + static_cast<float>(jd); }

float total_source() {
  float s = 0.0f;
  for (int L = 2; L <= LA; ++L) s += QSUME(L);
  return s;
}

TEST(VolumeSources, SourcesPairsAndStructuresMoveWaterWithoutMakingAny) {
  row_model(2);
  point_sources(2);
  source_at(1, 1, 3.0f);
  source_at(2, 4, -3.0f);
  pairs(1);
  IWRUP(1) = 2, JWRUP(1) = 1, KWRUP(1) = 1;
  IWRDN(1) = 3, JWRDN(1) = 1, KWRDN(1) = 2;
  QWR(1) = 0.7f;
  structure(0, 3, 4, {0, 1, 2, 4}, {}, single_flow);
  HP(LIJMAP(3, 1)) = 3.5f;  // 1.5 m above the downstream water surface
  CALQSRC(2);
  const int l1 = LIJMAP(1, 1), l2 = LIJMAP(2, 1), l3 = LIJMAP(3, 1), l4 = LIJMAP(4, 1);
  EXPECT_FLOAT_EQ(QSUME(l1), 3.0f);
  EXPECT_FLOAT_EQ(QSUM(l2, 1), -0.7f);
  EXPECT_FLOAT_EQ(QSUM(l3, 2), 0.7f - 20.0f);
  EXPECT_FLOAT_EQ(QSUM(l3, 1), -20.0f);
  EXPECT_FLOAT_EQ(QSUME(l4), -3.0f + 40.0f);
  EXPECT_FLOAT_EQ(QCTL(1, 1), 20.0f);
  EXPECT_NEAR(total_source(), 0.0f, 1e-5f);
  // A later pass with nothing left to add clears every layer and total.
  NQSIJ = NQWR = NQCTL = 0;
  CALQSRC(2);
  for (int L = 1; L <= LC; ++L) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(QSUME(L)), 0u) << L;
    for (int K = 1; K <= KC; ++K) EXPECT_EQ(std::bit_cast<std::uint32_t>(QSUM(L, K)), 0u) << L;
  }
}

TEST(VolumeSources, SeriesFlowTimesItsFactorAndWidth) {
  row_model(2);
  point_sources(2);
  source_at(1, 1, 1.0f);
  source_at(2, 2, 0.0f);
  NQSER = 1;
  testing::size_series(testing::flow_heads(), 1, 2);
  testing::size_flow_values(1, 2);
  testing::set_times(testing::flow_heads(), 1, {0.0f, 100.0f});
  for (int m = 1; m <= 2; ++m) {
    QSERVAL(m, 1, 1) = 2.0f;
    QSERVAL(m, 2, 1) = 4.0f;
  }
  NSERQS(1, 0) = NSERQS(2, 0) = 1;  // one series drives both sources
  QSSERFAC(1) = 0.5f;
  QSSERFAC(2) = 1.0f;
  QSWFAC(1) = 2.0f;
  CALQSRC(2);
  const int l1 = LIJMAP(1, 1), l2 = LIJMAP(2, 1);
  EXPECT_FLOAT_EQ(QSUM(l1, 1), (0.5f * 2.0f + 0.5f) * 2.0f);
  EXPECT_FLOAT_EQ(QSUM(l1, 2), (0.5f * 4.0f + 0.5f) * 2.0f);
  EXPECT_FLOAT_EQ(QSUME(l2), 6.0f);
}

struct TableCase {
  const char* what;
  int kind;
  int istl;
  float hp_up;     // upstream depth (m); the bed lies at -2 m, the downstream surface at 0
  float relax;     // table parameter
  float lag;       // lag state before the call
  float flow;      // structure flow
  float lag_after;
};

TEST(VolumeSources, SingleValuedTablesByHand) {
  const TableCase cases[] = {
      {"head difference between table heads", 0, 2, 3.5f, 0, 0, 20.0f, 0},
      {"head equal to the last table head", 0, 2, 6.0f, 0, 0, 50.0f, 0},
      {"upstream elevation below the table parameter", 0, 2, 3.0f, 1.2f, 0, 0.0f, 0},
      {"no head difference", 0, 2, 2.0f, 0, 0, 0.0f, 0},
      {"square root of the head difference, lagged in a three-level pass", 1, 3, 4.25f, 0.01f, 5.0f, 30.0f, 30.0f},
      {"two-level pass averages the lag and keeps its state", 1, 2, 4.25f, 0.01f, 5.0f, 17.5f, 5.0f},
      {"depth table without a return", -1, 2, 3.0f, 0, 0, 40.0f, 0},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    row_model();
    structure(c.kind, 2, 3, {0, 1, 2, 4}, {}, single_flow);
    QCTLRLX(1) = c.relax;
    QCTLREL(1, 1) = c.lag;
    const int lu = LIJMAP(2, 1), ld = LIJMAP(3, 1);
    HP(lu) = c.hp_up;
    CALQSRC(c.istl);
    EXPECT_FLOAT_EQ(QCTL(1, 1), c.flow);
    EXPECT_FLOAT_EQ(QCTLREL(1, 1), c.lag_after);
    EXPECT_FLOAT_EQ(QSUME(lu), -c.flow);
    EXPECT_FLOAT_EQ(QSUME(ld), c.kind == -1 ? 0.0f : c.flow);
  }
}

TEST(VolumeSources, DoubleValuedTableInterpolatesBilinearly) {
  row_model();
  structure(2, 2, 3, {0, 1, 2}, {-1, 0, 1}, double_flow);
  HP(LIJMAP(2, 1)) = 3.5f;   // upstream surface 1.5 m
  HP(LIJMAP(3, 1)) = 1.5f;   // downstream surface -0.5 m
  CALQSRC(2);
  // Upstream bracket 2-3 at half way, downstream bracket 1-2 at half way.
  EXPECT_FLOAT_EQ(QCTL(1, 1), 0.5f * (21.5f + 31.5f));
  EXPECT_FLOAT_EQ(QSUME(LIJMAP(3, 1)), QCTL(1, 1));
}

TEST(VolumeSources, StructureFlowCappedByTheWaterAboveTheDryDepth) {
  // The cap holds for the water that leaves (width factor x QCTL): the pass
  // never takes the upstream cell below the dry depth, and QCTL never
  // exceeds the cap.
  struct Case {
    const char* what;
    float fac;
    float flow_over_cap;   // QCTL / QMAX
    float loss_over_cap;   // water leaving / QMAX
  } const cases[] = {
      {"factor 1", 1.0f, 1.0f, 1.0f},
      {"factor below 1 keeps the cap of QCTL", 0.5f, 1.0f, 0.5f},
      {"factor above 1 caps the water that leaves", 3.0f, 1.0f / 3.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    row_model();
    structure(0, 2, 3, {0, 1, 2, 4}, {}, single_flow);
    QCTLWFAC(1) = c.fac;
    const int lu = LIJMAP(2, 1), ld = LIJMAP(3, 1);
    HP(lu) = 0.1f;  // just above the wet depth; the surface 1.5 m above the downstream one
    BELV(lu) = 1.4f;
    DT = 100.0f;
    CALQSRC(2);
    const float qmax = (HP(lu) - HDRYTH) * CELLAREA(lu) / DT;
    ASSERT_LT(qmax, 20.0f);  // the table alone would pass 20 m3/s
    EXPECT_FLOAT_EQ(QCTL(1, 1), c.flow_over_cap * qmax);
    EXPECT_FLOAT_EQ(-QSUME(lu), c.loss_over_cap * qmax);
    EXPECT_FLOAT_EQ(QSUME(ld), -QSUME(lu));
    EXPECT_GE(HP(lu) + DT * QSUME(lu) / CELLAREA(lu), HDRYTH - 1e-6f);
  }
}

TEST(VolumeSources, HeadAboveTheTableStopsWithTheStructureNamed) {
  row_model();
  structure(0, 2, 3, {0, 1, 2, 4}, {}, single_flow);
  HP(LIJMAP(2, 1)) = 6.5f;
  const testing::ScratchDir dir("qctl");
  std::string console;
  const int status = testing::run_with_logs(dir, [] { CALQSRC(2); }, &console);
  EXPECT_EQ(status, 1);
  const std::string lines =
      " SINGLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS \n"
      " NCTL,NCTLT,IU,JU,ID,JD =     1    1    2    1    3    1\n"
      " SELU,HU,SELD,HD =     0.4500E+01    0.6500E+01    0.0000E+00    0.2000E+01\n";
  EXPECT_EQ(console, lines);
  EXPECT_EQ(dir.read("TAMOLOG.OUT"), lines);
}

TEST(VolumeSources, DoubleValuedHeadAboveTheTableStopsWithTheTableLimits) {
  row_model();
  structure(2, 2, 3, {0, 1, 2}, {-1, 0, 1}, double_flow);
  HP(LIJMAP(2, 1)) = 4.5f;
  const testing::ScratchDir dir("qctl2");
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [] { CALQSRC(2); }, &console), 1);
  EXPECT_EQ(console,
            " DOUBLE VAL CONTROL STRUCTURE TABLE OUT OF BOUNDS, UP \n"
            " NCTL,NCTLT,IU,JU,ID,JD =     1    1    2    1    3    1\n"
            " SELU,HU,SELD,HD =     0.2500E+01    0.4500E+01    0.0000E+00    0.2000E+01\n"
            " HUF,HUL,HDF,HDL =     0.0000E+00    0.2000E+01   -0.1000E+01    0.1000E+01\n");
}

struct SurfaceCase {
  const char* what;
  int igwater;
  float evapfac;
  float depth;
  float expected;  // surface-layer source (m3/s)
};

TEST(VolumeSources, RainAndEvaporationOnTheSurfaceLayer) {
  const float area = 1.0e4f, rain = 1.0e-6f, evap = 4.0e-7f;
  // Evaporation from wind and humidity: 0.0013 x 0.0007464 x 5 m/s x
  // (23.36 - 10 mbar) / 1013 mbar at 20 deg C.
  const float computed = 0.0013f * 0.0007464f * 5.0f * (23.3631f - 10.0f) / 1013.0f;
  const SurfaceCase cases[] = {
      {"rain less the series evaporation", 0, 1.0f, 2.0f, (rain - evap) * area},
      {"a negative groundwater switch still loses the evaporation", -1, 1.0f, 2.0f, (rain - evap) * area},
      {"the external mode takes the evaporation", 1, 1.0f, 2.0f, rain * area},
      {"evaporation from wind and humidity", 0, -1.0f, 2.0f, (rain - computed) * area},
      {"a cell shallower than the wet depth gets rain only", 0, -1.0f, 0.05f, rain * area},
  };
  for (const SurfaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    row_model(2);
    IGWATER = c.igwater;
    EVAPFAC = c.evapfac;
    const int L = LIJMAP(2, 1);
    HP(L) = c.depth;
    RAINFLX(L) = rain;
    EVAPFLX(L) = evap;
    CEVAP(L) = 0.0013f;
    WINDSPD(L) = 5.0f;
    TEM(L, 2) = 20.0f;
    VAPRES(L) = 10.0f;
    ATMPRES(L) = 1013.0f;
    CALQSRC(2);
    EXPECT_NEAR(QSUM(L, 2), c.expected, 2e-8f);
    EXPECT_EQ(QSUM(L, 1), 0.0f);
    EXPECT_EQ(QSUME(L), QSUM(L, 2));  // rain alone still makes the depth total
  }
}

TEST(VolumeSources, ComputedEvaporationStopsOnAnUnusableAtmosphere) {
  row_model();
  EVAPFAC = -1.0f;
  ATMPRES(LIJMAP(3, 1)) = 0.0f;
  try {
    CALQSRC(2);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.reason.find("\"ASER.INP\""), std::string::npos) << s.reason;
    EXPECT_NE(s.reason.find("I =    3 J =    1"), std::string::npos) << s.reason;
  }
}

TEST(VolumeSources, AssimilationCorrectionCarriesIntoTheSources) {
  row_model();
  IWLDASW = 1;
  QSUMDA(LIJMAP(2, 1), 1) = 0.25f;
  CALQSRC(2);
  EXPECT_FLOAT_EQ(QSUME(LIJMAP(2, 1)), 0.25f);
  IWLDASW = 0;
  CALQSRC(2);
  EXPECT_EQ(QSUME(LIJMAP(2, 1)), 0.0f);
}

TEST(VolumeSources, SourceOutsideTheWaterCellTypesWarnsAtTheFirstStepOnly) {
  row_model();
  point_sources(1);
  source_at(1, 2, 1.0f);
  LCTYPE(LQS(1)) = 8;
  const testing::ScratchDir dir("warn");
  std::string console;
  EXPECT_EQ(testing::run_with_logs(dir, [] { CALQSRC(2); N = 2; CALQSRC(2); }, &console), 0);
  const std::string line = " INVALID NQSIJ LOCATION, NQSIJ,I,J =     1    2    1    3    8\n";
  EXPECT_EQ(console, line);
  EXPECT_EQ(dir.read("TAMOLOG.OUT"), line);
  EXPECT_FLOAT_EQ(QSUME(LQS(1)), 1.0f);  // the run goes on with the source
}

TEST(VolumeSources, ListingStartsAfreshAtTheFirstStepThenAppends) {
  row_model();
  point_sources(1);
  source_at(1, 2, 1.0f);
  IQSRCOPT = 1;
  const testing::ScratchDir dir("qdiag");
  EXPECT_EQ(testing::run_with_logs(dir, [] { CALQSRC(2); N = 2; CALQSRC(2); N = 3; CALQSRC(2); }), 0);
  const auto first = dir.lines("QDIAG1.OUT");
  ASSERT_GE(first.size(), 6u);
  EXPECT_EQ(first[0], "  SOURCE/SINK DIAGNOSTICS AT TIME STEP =       1");
  EXPECT_EQ(first[1], "");
  EXPECT_EQ(first[2], "");
  EXPECT_EQ(first[3], "   CONST NQSIJ SOURCE/SINK FLOW AT I =    2 J =    1");
  EXPECT_EQ(first[5], "     NQ,LQ =   1   3   QSS() =   0.1000E+01");
  const auto later = dir.lines("QDIAG.OUT");
  ASSERT_EQ(later.size(), 2 * first.size());
  EXPECT_EQ(later[0], "  SOURCE/SINK DIAGNOSTICS AT TIME STEP =       2");
  EXPECT_EQ(later[first.size()], "  SOURCE/SINK DIAGNOSTICS AT TIME STEP =       3");
}

TEST(VolumeSources, SecondListingOptionListsTwoLevelPassesOnly) {
  row_model();
  IQSRCOPT = 2;
  const testing::ScratchDir dir("qdiag2");
  EXPECT_EQ(testing::run_with_logs(dir, [] { N = 2; CALQSRC(3); }), 0);
  EXPECT_FALSE(dir.exists("QDIAG.OUT"));
  EXPECT_EQ(testing::run_with_logs(dir, [] { CALQSRC(2); }), 0);
  EXPECT_EQ(dir.lines("QDIAG.OUT")[0], "  SOURCE/SINK DIAGNOSTICS AT TIME STEP =       2");
}

// The jet model runs at the first step and then every JPUPDPER(1) counted
// passes: each pass of a two-level run counts, of a three-level run only
// the three-level passes. An inactive jet still logs its begin line, which
// marks each run of the jet model.
TEST(JetSources, JetModelRunsAtTheFirstStepThenOnJetOnesCounter) {
  struct Case {
    int period, i2tl, istl;
    std::vector<int> runs;  // runs of the jet model at N = 1..7
  };
  const std::vector<Case> cases = {
      {1, 1, 2, {2, 1, 1, 1, 1, 1, 1}},
      {3, 1, 2, {1, 0, 1, 0, 0, 1, 0}},
      {3, 0, 3, {1, 0, 1, 0, 0, 1, 0}},
      {3, 0, 2, {1, 0, 0, 0, 0, 0, 0}},
      {3, 1, 3, {1, 1, 1, 0, 1, 1, 0}},  // two counts a pass
  };
  const testing::ScratchDir dir("jetschedule");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period * 100 + c.i2tl * 10 + c.istl);
    row_model();
    testing::jet_column_fields(2.0f);
    testing::jet_tables(2);
    JPTYPE(1) = JPTYPE(2) = 0;
    JPUPDPER(1) = JPUPDPER(2) = c.period;
    JPUPDPER(2) = 1;  // only jet 1's period counts
    I2TLMODE = c.i2tl;
    for (int n = 1; n <= 7; ++n) {
      N = n;
      std::string console;
      ASSERT_EQ(testing::run_with_logs(dir, [&] { CALQSRC(c.istl); }, &console), 0);
      EXPECT_EQ(testing::lines_starting(console, " BEGIN JET/PLUME NJP,TIME =      1").size(),
                static_cast<std::size_t>(c.runs[n - 1]))
          << "N = " << n;
    }
  }
  NQJPIJ = 0;
}

// Entrainment only moves water between the layers of the discharge cell:
// the cell gains the discharge of its ports, and a withdrawal-return jet
// takes that water from its withdrawal cell and layer.
TEST(JetSources, CellsGainTheDischargeAndEntrainmentMovesWaterBetweenLayers) {
  for (const int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    row_model(3);
    testing::jet_column_fields(6.0f);
    testing::layer_salinity({30.0f, 30.0f, 30.0f});
    testing::jet_tables(1);
    JPTYPE(1) = kind;
    JPNPORT(1) = 2;
    JPDIAM(1) = 0.02f;
    JPFRFAC(1) = 3.0f;
    JPMAXEL(1) = 200000;
    const float q0 = 2e-5f;
    if (kind == 1) {
      JPQCON(1) = q0;
    } else {
      JPQCON(1) = 0.0f;
      JPWQCON(1) = q0;
      JPWCOL(1) = 3;
      JPWROW(1) = 1;
      JPWLAY(1) = 3;
      JPCRISE(1, 1) = -30.0f;  // fresh water back from the withdrawn sea water
    }
    const testing::ScratchDir dir("jetvolume");
    ASSERT_EQ(testing::run_with_logs(dir, [] { CALQSRC(2); }), 0);
    const int L = LIJMAP(1, 1), Lw = LIJMAP(3, 1);
    ASSERT_GT(QJPENTT(1), 10 * q0);
    ASSERT_EQ(KEFFJP(1), 3);  // the fresh plume reaches the surface
    for (int K = 1; K <= 3; ++K) {
      const float gain = K == KEFFJP(1) ? 2.0f * (q0 + QJPENTT(1)) : 0.0f;
      EXPECT_NEAR(QSUM(L, K), gain - 2.0f * QJPENT(K, 1), 1e-6f);
    }
    EXPECT_NEAR(QSUME(L), 2.0f * q0, 2e-6f);
    EXPECT_NEAR(QSUME(Lw), kind == 2 ? -2.0f * q0 : 0.0f, 1e-9f);
    if (kind == 2) EXPECT_NEAR(QSUM(Lw, 3), -2.0f * q0, 1e-9f);
  }
  NQJPIJ = 0;
}

// Before the jet model has run (the restart readers' source pass at
// N = 0) a jet releases its discharge in its port layer.
TEST(JetSources, PassBeforeTheFirstJetUpdateReleasesInThePortLayer) {
  row_model(3);
  testing::jet_column_fields(6.0f);
  testing::jet_tables(1);
  JPUPDPER(1) = 5;
  KQJP(1) = 2;
  allocate_transport_fields();
  N = 0;
  const testing::ScratchDir dir("jetrestart");
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALQSRC(2); }), 0);
  EXPECT_FALSE(dir.exists("JPLOG01.OUT"));
  const int L = LIJMAP(1, 1);
  EXPECT_FLOAT_EQ(QSUM(L, 2), 0.01f);
  EXPECT_FLOAT_EQ(QSUM(L, 1) + QSUM(L, 3), 0.0f);
  NQJPIJ = 0;
}

}  // namespace
}  // namespace tamo

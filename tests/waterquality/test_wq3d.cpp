// The water-quality set-up and step on the 3 x 3 test basin of the
// control-file tests: the time-series header and the tables of the set-up,
// its refusals before anything is written, the kinetics gate and the output
// windows of the step on both time schemes, the oxygen transport budget and
// the light history; then whole runs of the executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "output/basin.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"
#include "state/waterquality.hpp"
#include "state/wqoutput.hpp"
#include "state/wqstep.hpp"
#include "support/basin_deck.hpp"
#include "support/channel_deck.hpp"
#include "support/deck.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "waterquality/waterquality.hpp"
#include "waterquality/wq3dinit.hpp"
#include "waterquality/wq_deck.hpp"
#include "waterquality/wqmembers.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;
using testing::WqDeck;

// The deck of the control-file tests with no kinetics (option 4).
WqDeck no_kinetics_deck() {
  WqDeck d;
  d.data["C1"] = "4 21 2 2 3 2 21 3 2 26 0 1";
  return d;
}

// Sets up the 3 x 3 basin of two layers on a two-level run of one-minute
// steps with the master open boundaries the deck's lists need, runs
// `before`, then WQ3DINIT; the exit status (1 after a stop).
int set_up(const ScratchDir& dir, const WqDeck& deck, const std::function<void()>& before = {},
           std::string* console = nullptr) {
  deck.write(dir, true);
  static const std::function<void()>* hook = nullptr;
  hook = &before;
  return testing::run_with_logs(
      dir,
      [] {
        testing::reset_grid_controls();
        testing::set_cell_map(testing::ringed_map(3, 3), 2);
        testing::build_grid_through_geometry();
        DT = 60.0f;
        IS2TIN = 1;
        I2TLMODE = 1;
        IGVC = 0;
        LDW = 3;
        TREFPER = 86400.0f;
        NSTEPREF = 1440;
        TRANSW(6) = 0;
        TRANSW(8) = 1;
        NSED = 0;
        NOBS = 1;
        NOBE = 2;
        ITNWQ = 99;
        WQWC.deallocate();
        WQWCO.deallocate();
        if (*hook) (*hook)();
        WQ3DINIT();
      },
      console);
}

const std::string kHead = "C   I    J    K    TIME";

TEST(WqSetUp, SeriesHeaderCountersAndLayerFractions) {
  {
    ScratchDir dir("wqinit_all");
    dir.write("WQ3D.OUT", "LISTING OF AN EARLIER RUN\n");
    ASSERT_EQ(set_up(dir, no_kinetics_deck()), 0);
    std::string first = kHead + "       CHC";
    for (const char* c : {"CHD", "CHG", "ROC", "LOC", "DOC", "ROP", "LOP", "DOP", "P04", "RON", "LON", "DON",
                          "NHX", "NOX", "SUU", "SAA", "COD", "DOX", "TAM", "FCB"})
      first += std::string("        ") + c;
    EXPECT_EQ(dir.lines("WQWCTS.OUT"), (std::vector<std::string>{first, kHead + "       MAC"}));
    EXPECT_EQ(dir.read("WQ3D.OUT").find("EARLIER RUN"), std::string::npos);
    EXPECT_FALSE(dir.read("WQ3D.OUT").empty());
    EXPECT_EQ(ITNWQ, 0);
    EXPECT_EQ(WQKCNT, 0);
    ASSERT_EQ(KC, 2);
    EXPECT_EQ(ZTOPFR(1), 0.5f);
    EXPECT_EQ(ZTOPFR(2), 0.0f);
  }
  {
    ScratchDir dir("wqinit_two");
    WqDeck d = no_kinetics_deck();
    d.data["C2"] = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 1";
    ASSERT_EQ(set_up(dir, d), 0);
    EXPECT_EQ(dir.lines("WQWCTS.OUT"),
              (std::vector<std::string>{kHead + "       DOX        FCB        MAC"}));
  }
}

// Kinetics that start from the domain light also when the light comes per
// cell (options 1 and 2, option 3 on generalized layers; option 3 on sigma
// layers takes each cell's light): the set-up says so once, on the console
// and in the log.
TEST(WqSetUp, PerCellLightWithDomainLightKineticsIsWarnedOnce) {
  const struct {
    const char* kin;
    int igvc;
    bool warned;
  } cases[] = {{"1", 0, true}, {"2", 0, true}, {"3", 0, false}, {"3", 1, true}};
  for (const auto& c : cases) {
    const char* kin = c.kin;
    SCOPED_TRACE(std::string(kin) + (c.igvc ? " generalized" : " sigma"));
    static int igvc = 0;
    igvc = c.igvc;
    const std::string warning =
        std::string(" WARNING: IWQSUN = 2 WITH IWQKIN = ") + kin + ": THE KINETICS USE THE DOMAIN LIGHT WQIO";
    ScratchDir dir("wqinit_sun");
    WqDeck d;
    d.data["C1"] = std::string(kin) + " 21 2 2 3 2 21 3 2 26 0 1";
    d.data["C5"] = "0 0 0 2 0 0 0 1.5 1";
    std::string console;
    ASSERT_EQ(set_up(dir, d, [] { IGVC = igvc; }, &console), 0) << console;
    const bool warned = c.warned;
    EXPECT_EQ(console.find(warning) != std::string::npos, warned) << console;
    EXPECT_EQ(dir.read("TAMOLOG.OUT").find(warning) != std::string::npos, warned);
  }
}

// The reduced kinetics take the DOC decay rate of zone 1 in every cell:
// said once when the zones differ.
TEST(WqSetUp, ReducedKineticsWarnOfZonesWithAnotherDocDecayRate) {
  const std::string warning = " WARNING: IWQKIN = 0 USES KDC OF ZONE 1 IN EVERY CELL";
  for (const bool differ : {false, true}) {
    SCOPED_TRACE(differ);
    ScratchDir dir("wqinit_kdc");
    WqDeck d;
    d.data["C1"] = "0 21 2 2 3 2 21 3 2 26 0 1";
    // Zone 2 decays DOC at 0.02/day, zone 1 at 0.01/day; or both at 0.01.
    std::string& k = d.files["KINETICS.INP"];
    if (!differ) k.replace(k.find("\n2 2 2.0 1.020 1.0 0.02"), 23, "\n2 2 2.0 1.020 1.0 0.01");
    std::string console;
    ASSERT_EQ(set_up(dir, d, {}, &console), 0) << console;
    EXPECT_EQ(console.find(warning) != std::string::npos, differ) << console;
    EXPECT_EQ(dir.read("TAMOLOG.OUT").find(warning) != std::string::npos, differ);
  }
}

// Each refusal stops with its message before "WQWCTS.OUT" is written.
TEST(WqSetUp, RunsTheStepCannotCarryOutStopBeforeAnyOutput) {
  struct Case {
    const char* what;
    std::function<void(WqDeck&)> edit;
    std::function<void()> before;
    std::string message;
  };
  const auto kinetics = [](const char* option) {
    return [option](WqDeck& d) { d.data["C1"] = std::string(option) + " 21 2 2 3 2 21 3 2 26 0 1"; };
  };
  const auto gvc_kinetics = [](const char* option) {
    return std::string(" IWQKIN = ") + option +
           " (CARD 1 OF WQ3DWC.INP) WITH IGVC = 1 (ITEM 3 OF CARD 1 OF TAMO.INP): ON GENERALIZED VERTICAL LAYERS "
           "ONLY IWQKIN = 3 OR A VALUE OUTSIDE 0..3 (NO KINETICS) RUNS";
  };
  const Case cases[] = {
      {"fewer steps than one a day", {}, [] { TREFPER = 2.0f * 86400.0f * 1440.0f; },
       "WQ3DWC.INP: THE DAILY LIGHT HISTORY NEEDS AT LEAST ONE STEP A DAY, (86400/TREFPER)*NSTEPREF =  5.0000E-01"},
      {"reaeration option of a zone",
       [](WqDeck& d) {
         std::string& k = d.files["KINETICS.INP"];
         k.replace(k.find("\n2 2 2.0"), 8, "\n2 5 2.0");
       },
       {}, "WQ3DWC.INP CARD 3: REAERATION OPTION IWQKA = 5 OF ZONE 2 IS NOT ONE OF 0 TO 4"},
      {"boundary list longer than the master list", {}, [] { NOBE = 1; },
       "WQ3DWC.INP OPEN-BOUNDARY CARD: NWQOBE = 2 EXCEEDS NOBE = 1 OF CARD 46 OF TAMO.INP"},
      {"reduced kinetics on generalized layers", kinetics("0"), [] { IGVC = 1; }, gvc_kinetics("0")},
      {"kinetics option 1 on generalized layers", kinetics("1"), [] { IGVC = 1; }, gvc_kinetics("1")},
      {"reference kinetics on generalized layers", kinetics("2"), [] { IGVC = 1; }, gvc_kinetics("2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("wqinit_stop");
    WqDeck d = no_kinetics_deck();
    if (c.edit) c.edit(d);
    std::string console;
    EXPECT_EQ(set_up(dir, d, c.before, &console), 1);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    EXPECT_FALSE(dir.exists("WQWCTS.OUT"));
  }
}

// The step with every member it calls replaced by a double that counts.
class WqStep : public ::testing::Test {
 protected:
  static inline int kinetics = 0, series = 0, transports = 0;
  static inline std::vector<int> series_steps;

  void SetUp() override {
    ASSERT_EQ(set_up(dir_, no_kinetics_deck()), 0);
    kinetics = series = transports = 0;
    series_steps.clear();
    WqMembers& m = wq_members();
    for (WqMembers::Fn0* f : {&m.RCWQSR, &m.RWQSUN, &m.RWQPSL, &m.WQATMDEP, &m.WWQNEG, &m.WWQWCBIN, &m.SMSTEP,
                              &m.WWQSDTS, &m.WWQSDBIN})
      *f = [] {};
    for (WqMembers::FnNext* f : {&m.RWQICI, &m.RWQAGR, &m.RWQSTL, &m.RWQSDICI}) *f = [](int&) {};
    m.RWQBENZ = [](float&) {};
    m.CALWQC = [] { ++transports; };
    m.kinetics[2][0] = [] { ++kinetics; };
    m.WWQWCTS = [] {
      ++series;
      series_steps.push_back(ITNWQ);
    };
    IWQKIN = 2;
    ISWQAVG = ISWQMIN = ISWQMAX = ISCOMP = ISDIURDO = 0;
    NSTEPINC = 1;
    N = 0;
  }
  void TearDown() override { reset_wq_members(); }

  void steps(int n) {
    for (int i = 0; i < n; ++i) {
      N += I2TLMODE > 0 ? 1 : 2;
      WQ3D();
    }
  }

  ScratchDir dir_{"wqstep"};
};

TEST_F(WqStep, KineticsRunOnEveryIwqdtThCallAndTheTransportOnEveryCall) {
  struct Case {
    int iwqdt, calls;
  };
  for (const Case c : {Case{1, 9}, Case{3, 3}, Case{0, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.iwqdt);
    IWQDT = c.iwqdt;
    WQKCNT = 0;
    kinetics = transports = 0;
    IWQTSBEG = 0, IWQTSEND = 1000000, IWQTSDT = 1;
    for (int nw = 1; nw <= 22; ++nw) WQWC(3, 1, nw) = float(nw + kinetics);
    steps(9);
    EXPECT_EQ(kinetics, c.calls);
    EXPECT_EQ(transports, 9);
    EXPECT_EQ(WQWCO(3, 1, 22), WQWC(3, 1, 22));  // macroalgae copied too
    EXPECT_EQ(WQWCO(3, 1, 19), WQWC(3, 1, 19));
  }
}

// The series window and interval are in base steps: with kinetics every
// second call and a series every 4 steps, both schemes write at the same
// model times.
TEST_F(WqStep, SeriesIntervalCountsBaseStepsOnBothSchemes) {
  struct Case {
    int i2tlmode, calls;
  };
  for (const Case c : {Case{1, 13}, Case{0, 7}}) {
    SCOPED_TRACE(c.i2tlmode);
    I2TLMODE = c.i2tlmode;
    IWQDT = 2;
    WQKCNT = 0;
    ITNWQ = 0;
    N = 0;
    IWQTSBEG = 0, IWQTSEND = 12, IWQTSDT = 4;
    series_steps.clear();
    steps(c.calls);
    EXPECT_EQ(series_steps, (std::vector<int>{4, 8, 12}));
  }
}

TEST_F(WqStep, OxygenBudgetAddsTheTransportsChangeOfContent) {
  DOCOMPSUM.allocate(LC, KC, 33);
  DTWQ = 1.0f / 1440.0f;
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      HP(L) = 1.0f + 0.25f * L;
      WQWC(L, K, 19) = 7.0f + 0.1f * float(L * K);
    }
  const RArr3 before = WQWC;
  wq_members().CALWQC = [] {
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) WQWC(L, K, 19) += 1.5f;
  };
  IWQDT = 5;
  steps(1);
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float f = DTWQ * DZC(K);
      const float expect = (0.0f - f * HP(L) * before(L, K, 19)) + f * HP(L) * WQWC(L, K, 19);
      EXPECT_EQ(DOCOMPSUM(L, K, 31), expect) << L << " " << K;
      EXPECT_EQ(DOCOMPSUM(L, K, 32), expect) << L << " " << K;
      EXPECT_EQ(DOCOMPSUM(L, K, 30), 0.0f);
    }
}

// On generalized layers the budget takes each cell's stretched layer, and
// the transport and the diagenesis are their generalized-layer forms.
TEST_F(WqStep, GeneralizedLayersTakeTheirTransportBudgetThicknessAndDiagenesis) {
  DOCOMPSUM.allocate(LC, KC, 33);
  DTWQ = 1.0f / 1440.0f;
  GVCSCL.allocate(LC);
  for (int L = 2; L <= LA; ++L) {
    GVCSCL(L) = L % 2 == 0 ? 2.0f : 1.0f;
    for (int K = 1; K <= KC; ++K) WQWC(L, K, 19) = 7.0f + 0.1f * float(L * K);
  }
  static int gvc_transports, gvc_diagenesis, sigma_calls;
  gvc_transports = gvc_diagenesis = sigma_calls = 0;
  WqMembers& m = wq_members();
  m.CALWQC = m.SMSTEP = [] { ++sigma_calls; };
  m.CALWQCGVC = [] {
    ++gvc_transports;
    for (int K = 1; K <= KC; ++K)
      for (int L = 2; L <= LA; ++L) WQWC(L, K, 19) += 1.5f;
  };
  m.SMSTEPGVC = [] { ++gvc_diagenesis; };
  m.kinetics[2][1] = [] {};
  IWQBEN = 1;
  IGVC = 1;
  steps(1);
  IGVC = 0;
  IWQBEN = 0;
  EXPECT_EQ(gvc_transports, 1);
  EXPECT_EQ(gvc_diagenesis, 1);
  EXPECT_EQ(sigma_calls, 0);
  for (int K = 1; K <= KC; ++K)
    for (int L = 2; L <= LA; ++L) {
      const float dz = GVCSCL(L) * DZC(K) * HP(L);
      EXPECT_NEAR(DOCOMPSUM(L, K, 31), DTWQ * dz * 1.5f, 1e-6f) << L << " " << K;
    }
}

TEST_F(WqStep, LightOfEachCallAndTheDailyHistory) {
  IWQDT = 100;
  IWQSUN = 2;
  WQPARFR = 0.45f;
  WQLIGHTF = 0.2f;
  ICECOVF.allocate(LC);
  SOLRAD.allocate(LC);
  const int ice = 4;
  ICECOVF(ice) = 1.0f;
  for (int call = 1; call <= 3; ++call) {
    for (int L = 2; L <= LA; ++L) SOLRAD(L) = 100.0f * call + L;
    WQDAYFR = 0.3f;
    steps(1);
    EXPECT_EQ(WQDAYFR, 1.0f);
  }
  for (int L = 2; L <= LA; ++L) {
    const float open = L == ice ? 0.0f : 1.0f, shut = 1.0f - open;
    for (int back = 0; back < 3; ++back) {
      const float rad = 100.0f * float(3 - back) + float(L);
      const float light = rad * 2.065f * 0.45f * (open + shut * 0.2f);
      EXPECT_EQ((back == 0 ? WQIOL : back == 1 ? WQIOL1 : WQIOL2)(L), light) << L << " " << back;
    }
  }
  // The domain history moves on at each day boundary (1440 steps).
  IWQSUN = 0;
  WQIOD[0] = WQIOD[1] = WQIOD[2] = 0.0f;
  N = 1438;
  WQIO = 50.0f;
  steps(1);
  EXPECT_EQ(WQIOD[0], 0.0f);
  steps(1);
  EXPECT_EQ(WQIOD[0], 50.0f);
}

// Whole runs: a 3 x 3 basin of two layers on the two-level sigma driver
// with water quality, its control file from the control-file tests; its
// surface tilts 1 cm a cell down to the east. edit changes the deck's cards.
void write_run(const ScratchDir& dir, const WqDeck& wq, const char* dtdynfac = "0.", int steps = 6,
               const std::function<void(testing::Deck&)>& edit = {}) {
  std::string classes = testing::constituent_classes("1 0 0 0 0 0 0 0 0 0");
  classes.replace(classes.rfind('\n') + 1, std::string::npos, "1 0 0 1 2 0 0 0 0 0");
  testing::Deck d = testing::common_deck(3, 3, 2, steps, 60.0, steps, "1 0 0 0 0 0 0 0 0 0");
  d.card_number(6, classes);
  d.card_number(8, testing::values("86400.", "0.", steps * 60.0, "1E-4", 0, 0, 0, 0, dtdynfac, "0.", "0."));
  if (edit) edit(d);
  d.write(dir);
  testing::write_cells(
      dir, 3, 3, 2, [](int i, int) { return -2.0 - 0.2 * i; }, [](int i, int) { return 0.01 * (2 - i); },
      [](int, int, double z) { return 20.0 + 5.0 * z; });
  wq.write(dir, true);
}

WqDeck run_deck() {
  WqDeck d = no_kinetics_deck();
  d.data["C3"] = "1 1 0 1 1 1 1 0 1";           // constant benthic fluxes
  d.data["C6"] = "2 0.0 10.0 0.0333333 0 0 0 0";  // series every 2 base steps
  d.data["C4"] = "2 1 1 1 9 0 0 22";             // one block of the nine cells
  d.data["OB"] = "0 0 0 0";
  for (const char* k : {"S2", "S3", "S4", "E2", "E3", "E4"}) d.data[k] = "";
  std::string& names = d.data["FN"];
  names.replace(names.find("WQBENZ.INP"), 10, "NONE");
  return d;
}

// The three-level runs of the basin with the restart files at the end:
// on sigma layers, or on generalized vertical layers with count(i, j)
// active layers of the two; with start the run stops at once, its restart
// files holding the initial state.
void write_three_level_run(const ScratchDir& dir, const WqDeck& wq, bool start,
                           const std::function<int(int, int)>& count = {}) {
  const int steps = 40;
  write_run(dir, wq, "0.", steps, [&](testing::Deck& d) {
    d.card_number(1, count ? "0 0 1 0 0 0 1 1 0" : "0 0 0 0 0 0 1 1 0").card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");
    if (start) d.card_number(7, testing::values(0, steps, 0, 0, 1, 4, 0, 0, steps, 1, 0));
  });
  if (count) testing::write_gvc_files(dir, 3, 3, count);
}

// Mass of each water-quality variable over the basin at the end of a run
// (per square metre of cell: the cells are alike), from the depths of
// "RESTART.OUT" and the concentrations of "WQWCRST.OUT"; a cell with n
// active layers of the two holds its water in its top n layers.
std::vector<double> masses(const ScratchDir& dir, const std::function<int(int, int)>& count) {
  const auto restart = dir.lines("RESTART.OUT"), wq = dir.lines("WQWCRST.OUT");
  const int cells = 9, kc = 2;
  std::vector<double> m(22, 0.0);
  EXPECT_GE(restart.size(), 1u + 11u * cells);
  EXPECT_EQ(wq.size(), 2u + std::size_t(cells) * kc);
  if (restart.size() < 1u + 11u * cells || wq.size() != 2u + std::size_t(cells) * kc) return m;
  for (int n = 0; n < cells; ++n) {
    // Cells in rows from the south, west to east.
    const int i = 2 + n % 3, j = 2 + n / 3, active = count ? count(i, j) : kc;
    const double hp = testing::numbers(restart[1 + 11 * n])[0];
    for (int k = 1; k <= kc; ++k) {
      const auto rec = testing::numbers(wq[2 + std::size_t(n) * kc + (k - 1)]);
      EXPECT_EQ(rec[0], n + 2);
      EXPECT_EQ(rec[1], k);
      if (k <= kc - active) continue;
      for (std::size_t nw = 0; nw < m.size(); ++nw) m[nw] += hp / active * rec[2 + nw];
    }
  }
  return m;
}

// Water quality under the three-level driver on generalized layers, its
// south row in its top layer alone, the surface sloshing (depths change by
// about 0.5%): the kinetics option built for these layers runs to the end,
// and without kinetics each variable keeps its uniform start value in every
// active layer and its mass after 40 steps (the restart files round to 4
// digits).
TEST(WqRun, ThreeLevelRunOnGeneralizedLayersKeepsTheMassOfEachVariable) {
  const auto count = [](int, int j) { return j == 2 ? 1 : 2; };
  {
    ScratchDir dir("wqrun_gvc3_kin3");
    WqDeck d = run_deck();
    d.data["C1"] = "3 21 2 2 401 2 21 3 2 26 0 1";
    write_three_level_run(dir, d, false, count);
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(dir.exists("CFLMAX.OUT"));
    // Two locations of two layers, every second base step.
    EXPECT_EQ(dir.lines("WQWCTS.OUT").size(), 2u + 20 * 2 * 2);
  }
  ScratchDir start("wqrun_gvc3_start"), end("wqrun_gvc3_end");
  write_three_level_run(start, run_deck(), true, count);
  write_three_level_run(end, run_deck(), false, count);
  for (const ScratchDir* dir : {&start, &end}) {
    const testing::RunResult run = testing::run_tamo(*dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  // A correction pass every fourth step, so at even steps, between two
  // water-quality steps: the uniform start stays uniform in every active
  // layer (the transports start from the depth their flows start from).
  const auto s0 = start.lines("WQWCRST.OUT"), s1 = end.lines("WQWCRST.OUT");
  ASSERT_EQ(s0.size(), s1.size());
  for (std::size_t r = 2; r < s1.size(); ++r) {
    const bool below_bed = r - 2 < 3 * 2 && (r - 2) % 2 == 0;  // layer 1 of the south row
    if (!below_bed) EXPECT_EQ(s1[r].substr(0, 10 + 21 * 12), s0[r].substr(0, 10 + 21 * 12)) << r;
  }
  const std::vector<double> m0 = masses(start, count), m1 = masses(end, count);
  // The 21 variables that move with the water (the macroalgae of slot 22
  // stay on the bed).
  for (std::size_t nw = 0; nw < 21; ++nw) {
    SCOPED_TRACE("variable " + std::to_string(nw + 1));
    EXPECT_NEAR(m1[nw], m0[nw], 2e-4 * std::fabs(m0[nw]) + 1e-9);
  }
}

TEST(WqRun, TwoLevelRunTransportsAndWritesItsFiles) {
  ScratchDir dir("wqrun");
  write_run(dir, run_deck());
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(dir.exists("WQ3D.OUT"));
  const std::vector<std::string> ts = dir.lines("WQWCTS.OUT");
  ASSERT_GE(ts.size(), 2u);
  EXPECT_EQ(ts[1], kHead + "       MAC");
  // Two locations of two layers, at the base steps 2, 4 and 6 of the run.
  EXPECT_EQ(ts.size(), 2u + 3 * 2 * 2);
  // The uniform initial state of the closed basin stays uniform: the 21
  // variables and macroalgae of each location and layer keep their values.
  for (std::size_t r = 6; r < ts.size(); ++r) EXPECT_EQ(ts[r].substr(27, 22 * 11), ts[r - 4].substr(27, 22 * 11));
  EXPECT_NE(run.out.find("TWQADV = "), std::string::npos) << run.out;
  // The deck's point source has constant loads and no load series: they
  // are dropped, and the run log and the listing say so once.
  const std::string dropped =
      " WARNING: IWQPSL = 0 (CARD 5 OF WQ3DWC.INP): THE LOADS OF THE 1 POINT SOURCES ARE NOT APPLIED";
  for (const char* file : {"TAMOLOG.OUT", "WQ3D.OUT"}) {
    const std::vector<std::string> lines = dir.lines(file);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), dropped), 1) << file;
  }
}

// Every kinetics option runs on the two-level driver; the reduced kinetics
// change DOC, NH4 and DO alone, the others more.
TEST(WqRun, EveryKineticsOptionRunsOnTheTwoLevelDriver) {
  for (const char* kin : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(kin);
    ScratchDir dir("wqrun_kinetics");
    WqDeck d = run_deck();
    d.data["C1"] = std::string(kin) + " 21 2 2 401 2 21 3 2 26 0 1";
    write_run(dir, d);
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> ts = dir.lines("WQWCTS.OUT");
    ASSERT_EQ(ts.size(), 2u + 3 * 2 * 2);
    // The variables that moved between the first and the last records of
    // the first location, in either layer.
    auto value = [&](std::size_t r, int nw) { return ts[r].substr(27 + 11 * std::size_t(nw - 1), 11); };
    bool reduced_only = true, any = false;
    for (std::size_t r : {std::size_t(2), std::size_t(3)})
      for (int nw = 1; nw <= 22; ++nw)
        if (value(r, nw) != value(ts.size() - 6 + r, nw)) {
          any = true;
          reduced_only = reduced_only && (nw == 6 || nw == 14 || nw == 19);
        }
    EXPECT_TRUE(any);
    EXPECT_EQ(reduced_only, std::string(kin) == "0");
  }
}

// A variable the kinetics do not advance is its value in "WQWCTS.OUT", not
// half of it: every variable without kinetics (option 4), silica without
// its cycle, bacteria when they are not modelled and the metal without its
// sorption under option 2. The closed basin keeps its uniform start, so each
// held variable shows its constant initial value on every line.
TEST(WqRun, SeriesShowHeldVariablesAtTheirValue) {
  // The constant initial state by variable (1..22): silica unsorbed 0.4.
  const float start[23] = {0,    0.5f, 0.6f, 0.7f, 1.0f, 1.0f, 2.0f,  0.01f, 0.01f, 0.01f, 0.05f, 0.1f,
                           0.1f, 0.1f, 0.05f, 0.3f, 0.4f, 0.5f, 0.0f, 8.0f,  1.0f,  100.0f, 5.0f};
  struct Case {
    const char* what;
    const char* c1;
    const char* c3;
    std::vector<int> held;
  };
  const std::vector<int> all = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const Case cases[] = {
      {"no kinetics", "4 21 2 2 401 2 21 3 2 26 0 1", "1 1 0 1 1 1 1 0 1", all},
      {"silica off", "2 21 2 2 401 2 21 3 2 26 0 1", "1 1 0 0 1 1 1 0 1", {16, 17}},
      {"bacteria off", "2 21 2 2 401 2 21 3 2 26 0 1", "1 1 0 1 0 1 1 0 1", {21}},
      {"no metal sorption", "2 21 2 2 401 2 21 3 2 26 0 1", "1 1 0 1 1 0 1 0 1", {20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("wqrun_held");
    WqDeck d = run_deck();
    d.data["C1"] = c.c1;
    d.data["C3"] = c.c3;
    d.data["IC"] = "0.5 0.6 0.7 1.0 1.0 2.0\n0.01 0.01 0.01 0.05 0.1 0.1 0.1\n"
                   "0.05 0.3 0.4 0.5 0.0 8.0 1.0 100.0 5.0 0.1";
    write_run(dir, d);
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> ts = dir.lines("WQWCTS.OUT");
    ASSERT_EQ(ts.size(), 2u + 3 * 2 * 2);
    for (std::size_t r = 2; r < ts.size(); ++r)
      for (int nw : c.held) {
        const double v = std::stod(ts[r].substr(27 + 11 * std::size_t(nw - 1), 11));
        EXPECT_NEAR(v, start[nw], 5e-4 * start[nw]) << "line " << r << " variable " << nw;
      }
  }
}

// A restart continues the kinetics: 2n steps in one run end where n steps,
// a restart from their files and n more end, to the five digits of
// "WQWCRST.OUT" (1.5e-4 of a value; 2.8e-3 when the restart kept the
// chlorophyll and dissolved parts of the constant initial state), in a
// light- and phosphorus-limited basin whose constant initial phosphate
// (read by the restarted run, which must not use it) is a hundred times
// the restart state's.
TEST(WqRun, RestartedRunContinuesTheKineticsToPrintPrecision) {
  const int n = 120;
  auto deck = [](const char* po4t) {
    WqDeck d = run_deck();
    d.data["C1"] = "2 21 2 2 401 2 21 3 2 26 0 1";
    d.data["IC"] = std::string("0.5 0.6 0.7 1.0 1.0 2.0\n0.01 0.01 0.01 ") + po4t +
                   " 0.1 0.1 0.1\n0.05 0.3 0.0 0.5 0.0 8.0 1.0 100.0 5.0 0.1";
    return d;
  };
  auto run = [&](const ScratchDir& dir, const WqDeck& d, int steps, const char* card2) {
    write_run(dir, d, "0.", steps, [&](testing::Deck& m) { m.card_number(2, card2); });
    const testing::RunResult r = testing::run_tamo(dir, 120, 1);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  };
  ScratchDir whole("wqrst_whole"), first("wqrst_first"), second("wqrst_second");
  run(whole, deck("0.002"), 2 * n, "0 -1 0 0 0 0 0 0 1 0 0");
  run(first, deck("0.002"), n, "0 -1 0 0 0 0 0 0 1 0 0");
  WqDeck again = deck("0.2");
  again.data["C5"] = "2 0 0 0 0 0 0 1.5 1";  // the state from "WQWCRST.INP"
  write_run(second, again, "0.", n, [&](testing::Deck& m) {
    m.card_number(2, "1 -1 0 0 0 0 0 0 1 0 0");
    // The clock of the restarted run starts where the first run ended.
    m.card_number(8, testing::values("86400.", n * 60.0 / 86400.0, n * 60.0, "1E-4", 0, 0, 0, 0, "0.", "0.", "0."));
  });
  second.write("RESTART.INP", first.read("RESTART.OUT"));
  second.write("WQWCRST.INP", first.read("WQWCRST.OUT"));
  const testing::RunResult r = testing::run_tamo(second, 120, 1);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto a = whole.lines("WQWCRST.OUT"), b = second.lines("WQWCRST.OUT");
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 2u);
  EXPECT_EQ(a[0].substr(a[0].size() - 12), b[0].substr(b[0].size() - 12));  // the same model time
  const auto m = first.lines("WQWCRST.OUT");
  double worst = 0.0, moved = 0.0;
  for (std::size_t row = 2; row < a.size(); ++row) {
    const auto x = testing::numbers(a[row]), y = testing::numbers(b[row]), z = testing::numbers(m[row]);
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 2; i < x.size(); ++i) {
      const double scale = std::max(std::fabs(x[i]), 1e-3);
      worst = std::max(worst, std::fabs(x[i] - y[i]) / scale);
      moved = std::max(moved, std::fabs(x[i] - z[i]) / scale);
    }
  }
  EXPECT_LT(worst, 1.5e-4) << "largest relative difference";
  EXPECT_GT(moved, 1e-2) << "the kinetics change the state over the second half";
}

// Without kinetics (option 4) the water still mixes the variables in the
// vertical: a column of 2 g/m3 under 6 g/m3 of every variable, restored
// from "WQWCRST.INP", evens out over 8 hours of the basin's mixing and keeps
// its mean (the column of equal layers holds 4 g/m3).
TEST(WqRun, ColumnsMixWithoutKinetics) {
  ScratchDir dir("wqrun_mix4");
  WqDeck d = run_deck();
  d.data["C5"] = "2 0 0 0 0 0 0 1.5 1";  // the state from "WQWCRST.INP"
  d.data["C6"] = "2 0.0 10.0 24.0 0 0 0 0";
  write_run(dir, d, "0.", 480, [](testing::Deck& m) { m.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0"); });
  std::string rst = "C restart state\nC   L    K\n";
  for (int L = 2; L <= 10; ++L)
    for (int K = 1; K <= 2; ++K) {
      rst += std::to_string(L) + " " + std::to_string(K);
      for (int nw = 1; nw <= 21; ++nw) rst += K == 1 ? " 2.0" : " 6.0";
      rst += K == 1 ? " 5.0\n" : " 0.0\n";
    }
  dir.write("WQWCRST.INP", rst);
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto end = dir.lines("WQWCRST.OUT");
  ASSERT_EQ(end.size(), 2u + 9 * 2);
  for (std::size_t r = 2; r < end.size(); r += 2) {
    const auto bottom = testing::numbers(end[r]), top = testing::numbers(end[r + 1]);
    for (std::size_t i = 2; i < 2 + 20; ++i) {  // BC .. TAM (FCB is not modelled apart)
      // From 4 (kept exactly when the columns did not mix) to 3.63 under
      // the basin's background diffusivity.
      EXPECT_LT(top[i] - bottom[i], 3.9) << "record " << r << " value " << i;
      EXPECT_GT(top[i] - bottom[i], 0.0);
      // The mean moves only by the flows between the tilted cells.
      EXPECT_NEAR(0.5 * (top[i] + bottom[i]), 4.0, 1e-2);
    }
  }
}

// A state that is no longer a finite number stops the run before any
// output of the step: a temperature effect on diatom growth above their
// optimum range (up to 10 degC) of -100 per square degree overflows their
// growth rate in the 20 degC water. The console and the run log
// name the variable and the cell, the crash dump is written, the exit
// status is 1, and no NaN reaches "WQWCTS.OUT".
TEST(WqRun, NonFiniteStateStopsTheRunWithTheCrashDump) {
  ScratchDir dir("wqrun_nan");
  WqDeck d = run_deck();
  d.data["C1"] = "2 21 2 2 401 2 21 3 2 26 0 1";
  d.data["C11"] = "20 25 15 10 20 25 15 25 5 10";
  d.data["C12"] = "0.006 0.006 0.004 -100 0.008 0.008 0.004 0.006 0.01 0.01";
  write_run(dir, d);
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  EXPECT_EQ(run.status, 1);
  const std::string said = " IS NOT A FINITE NUMBER AT L, I, J, K =";
  EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
  EXPECT_NE(dir.read("TAMOLOG.OUT").find(said), std::string::npos);
  EXPECT_TRUE(dir.exists("CRASHST.OUT"));
  EXPECT_EQ(dir.lines("WQWCTS.OUT").size(), 2u) << dir.read("WQWCTS.OUT");  // the header alone
}

TEST(WqRun, DynamicTimeStepIsRefused) {
  ScratchDir dir("wqrun_dyn");
  write_run(dir, run_deck(), "0.5");
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find(" TRANSW(8) = 1 ON CARD 6 NEEDS A FIXED TIME STEP (DTDYNFAC = 0 ON CARD 8)"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(dir.exists("WQWCTS.OUT"));
}

// A whole run of the channel network with water quality: the main channel
// open to a tide, the branch with its river, one layer; the water-quality
// cells, zones, series locations, source and macroalgae of the basin deck
// moved onto the channel cells. The channel driver steps by DT whatever
// the time scheme, so the water-quality clock counts one base step a step
// on three time levels as on two.
void run_channel_network_with_water_quality(int levels) {
  ScratchDir dir("wqrun_channel");
  testing::write_channel_network(dir, 60, false, [&](testing::Deck& d) {
    std::string classes = "1 0 0 0 0 0 0 0 0 0\n1 1 0 1 1 0 0 0 0 0";
    for (int c = 2; c <= 7; ++c) classes += "\n0 0 0 0 0 0 0 0 0 0";
    d.card_number(6, classes + "\n1 0 0 1 2 0 0 0 0 0")
        .card_number(1, testing::values(0, 0, 0, levels == 2 ? 1 : 0, 0, 0, 1, 1, 0));
  });
  WqDeck wq = run_deck();
  wq.data["C4"] = "2 1 1 1 14 0 0 22";
  wq.data["TS"] = "3 2 1 1 1 1 1 1 1 1 1 1 1 1 1\n1 1 1 1 1 1 1 1 1\n"
                  "6 4 0 0 0 0 0 0 0 0 0 0 0 0 1\n1 0 0 0 0 0 0 0 1";
  wq.data["PSR"] = "3 2 1 0 0.5 1 1 1 1 1 1\n1 1 1 1 1 1 1\n2 1 1 1 1 8 1 1";
  wq.files["MACALGMP.INP"] = "# macroalgae map: I J PSHADE KMV KMVMIN KBP KMVA KMVB KMVC KMVD KMVE\n"
                             "2 2 0.8 0.25 0.15 6.5 1.0 12.0 0.3 0.25 2.0\n"
                             "0 0 0 0 0 0 0 0 0 0 0\n";
  std::string zmap = "ZONE MAP OF THE NETWORK\nBRANCH IN ZONE 2\n  I  J  K  ZONE\n----\n";
  std::string ben = "# benthic map of the network\nC  I  J  MUD%  ZONES\n# mud and sand zones\n# every water cell once\n";
  auto add = [&](int i, int j, int zone) {
    zmap += std::to_string(i) + " " + std::to_string(j) + " 1 " + std::to_string(zone) + "\n";
    ben += std::to_string(i) + " " + std::to_string(j) + " 60.0 1 1\n";
  };
  for (int i = 2; i <= 11; ++i) add(i, 2, 1);
  for (int j = 3; j <= 6; ++j) add(6, j, 2);
  wq.files["WQWCMAP.INP"] = zmap;
  wq.files["WQBENMAP.INP"] = ben;
  wq.write(dir, true);
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("NOT BUILT"), std::string::npos) << run.out;
  EXPECT_TRUE(dir.exists("WQ3D.OUT"));
  const std::vector<std::string> ts = dir.lines("WQWCTS.OUT");
  ASSERT_GE(ts.size(), 3u);
  EXPECT_EQ(ts[1], kHead + "       MAC");
  // Two locations at the base steps 12, 24, .. 60 of the run: one base step
  // of the water-quality clock per channel step.
  EXPECT_EQ(ts.size(), 2u + 5 * 2);
  EXPECT_NE(run.out.find("TWQADV = "), std::string::npos) << run.out;
}

TEST(WqRun, ChannelNetworkRunTransportsAndWritesItsFiles) {
  for (int levels : {2, 3}) {
    SCOPED_TRACE(levels);
    run_channel_network_with_water_quality(levels);
  }
}

}  // namespace
}  // namespace tamo

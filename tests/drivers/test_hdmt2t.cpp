// The two-level sigma driver with doubles for its members: the order of a
// pass, the run clock and log period, the ramps, the output schedule and
// the end of the run, on a small basin at rest.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "drivers/driver_fixture.hpp"
#include "drivers/drivers.hpp"
#include "drivers/frame.hpp"
#include "drivers/members.hpp"
#include "momentum/momentum.hpp"
#include "platform/stop.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/series.hpp"
#include "state/work.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"

namespace tamo {
namespace {

using testing::calls_at;
using testing::ScratchDir;
using testing::steps_of;

const std::vector<std::string> kBasin = {"...", "...", "..."};

struct DriverTest : ::testing::Test {
  void TearDown() override { reset_members(); }
};

TEST_F(DriverTest, LakeAtRestStaysAtRestAndEveryPassCallsTheMembersInOrder) {
  ScratchDir dir("lake");
  testing::set_basin_at_rest(kBasin, 2, 12, 4);
  ICONCSW = 1;
  IRESAVG = 0;
  ASSERT_EQ(testing::run_driver(dir), 0);

  const std::vector<std::string> pass = {
      "CALAVB",  "CALEXP2T", "CSERTUPD", "CALVEGTS", "CALQSRC", "CALPUV2T", "CALTSWIND",
      "CALUVW",  "CALCONC",  "CALTAUB",  "CALQQ2T",  "CALMMT"};
  for (int n = 1; n <= 11; ++n) EXPECT_EQ(calls_at(n), pass) << "N = " << n;
  std::vector<std::string> last = pass;
  last.push_back("RUNSUMPRT");
  EXPECT_EQ(calls_at(12), last);
  // Set-up: drag, wind at N = -1, drag again, wind at N = 0.
  EXPECT_EQ(calls_at(-1), (std::vector<std::string>{"CALTSWIND", "CALTAUB"}));
  EXPECT_EQ(calls_at(0), (std::vector<std::string>{"CALTAUB", "CALTSWIND"}));

  for (int L = 2; L <= LA; ++L) {
    EXPECT_EQ(HP(L), 2.0f);
    EXPECT_EQ(U(L, 1), 0.0f);
    EXPECT_EQ(QQ(L, 0), 0.0f);
    EXPECT_EQ(BSTRX(L), 0.0f);
    EXPECT_EQ(HPCOR(L), 2.0f);
  }
  EXPECT_EQ(N, 12);
  EXPECT_FLOAT_EQ(static_cast<float>(TIMESEC), 12.0f);
  EXPECT_GT(THDMT, 0.0f);
  // "TIME.LOG" at N = 0 and every NSTEPREF passes.
  const auto times = dir.lines("TIME.LOG");
  ASSERT_EQ(times.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(times[i].substr(0, 14), " N =" + std::string(10 - 1 - (i * 4 >= 10), ' ') + std::to_string(i * 4));
  // "CFLMAX.OUT": four lines per cell.
  EXPECT_EQ(dir.lines("CFLMAX.OUT").size(), 4u * 9u);
}

// The vertical mixing of each pass: the closure's member, or the
// background member wherever no closure runs (also closure 1 with its
// transport switched off by a negative CLASSOPT(0)); none in one layer.
TEST_F(DriverTest, EveryPassTakesTheMixingOfItsClosureOrTheBackground) {
  const struct {
    int kc, iturbopt, classopt;
    const char* member;  // "" none
  } rows[] = {{2, 1, 1, "CALAVB"},   {2, 1, 0, "CALAVBOLD"}, {2, 2, 1, "CALAVB2"}, {2, 0, 1, "CALAVBKG"},
              {2, 1, -1, "CALAVBKG"}, {2, 3, 0, "CALAVBKG"},  {1, 0, 0, ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.kc) + " layers, ITURBOPT " + std::to_string(r.iturbopt) + ", CLASSOPT(0) " +
                 std::to_string(r.classopt));
    ScratchDir dir("lake-mixing");
    testing::set_basin_at_rest(kBasin, r.kc, 2, 4);
    ITURBOPT = r.iturbopt;
    CLASSOPT(0) = r.classopt;
    ASSERT_EQ(testing::run_driver(dir), 0);
    for (const char* m : {"CALAVB", "CALAVBOLD", "CALAVB2", "CALAVBKG", "CALAVBKGGVC"}) {
      const std::vector<int> steps = std::string(m) == r.member ? std::vector<int>{1, 2} : std::vector<int>{};
      EXPECT_EQ(steps_of(m), steps) << m;
    }
  }
}

TEST_F(DriverTest, TheRunLogStartsAfreshAfterEachLogPeriod) {
  struct Case {
    int nlogper, dyn;
    std::vector<int> logged;  // steps whose line the final log holds
  };
  // Without dynamic stepping the log restarts at passes NLOGPER + 1, ...;
  // with NLOGPER = 0 only at the first pass; with dynamic stepping the
  // counter grows by the pass length and must meet NLOGPER exactly (passes
  // at N = 1, 3, 6, 10, 15, 20: the counter reads 1, 3, then 3 at the
  // restarts of N = 6 and 10; with NLOGPER = 4 it steps over 4 for good).
  const Case cases[] = {
      {5, 0, {11, 12}},
      {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {3, 1, {10, 15, 20}},
      {4, 1, {1, 3, 6, 10, 15, 20}},
  };
  for (const Case& c : cases) {
    ScratchDir dir("log");
    testing::set_basin_at_rest(kBasin, 1, c.dyn ? 20 : 12, 10);
    NLOGPER = c.nlogper;
    ILOGSTEP = 1;
    if (c.dyn) {
      IDTDYN = 1;
      DTDYNFAC = 0.5f;
      TREFPER = 1000.0f;
    }
    ASSERT_EQ(testing::run_driver(dir), 0);
    std::vector<int> logged;
    for (const std::string& line : dir.lines("TAMOLOG.OUT"))
      if (line.rfind("  N,ITER,RSQ", 0) == 0) logged.push_back(std::stoi(line.substr(39, 10)));
    EXPECT_EQ(logged, c.logged) << "NLOGPER " << c.nlogper << " dynamic " << c.dyn;
  }
}

TEST_F(DriverTest, StartUpRampsFollowTheStepNumber) {
  ScratchDir dir("ramps");
  testing::set_basin_at_rest(kBasin, 1, 7, 100);
  NRAMPBEG = 2;
  NRAMPEND = 5;
  NBUOYRMP = 4;
  GBUOY = 9.81f;
  static std::vector<float> ramp, gbuoy;
  ramp.clear();
  gbuoy.clear();
  members().CALEXP2T = [] {
    ramp.push_back(RAMPFAC);
    gbuoy.push_back(GBUOYNOW);
  };
  ASSERT_EQ(testing::run_driver(dir), 0);
  EXPECT_EQ(ramp, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
  const std::vector<float> g = {0.25f * 9.81f, 0.5f * 9.81f, 0.75f * 9.81f, 9.81f, 9.81f, 9.81f, 9.81f};
  ASSERT_EQ(gbuoy.size(), g.size());
  for (std::size_t i = 0; i < g.size(); ++i) EXPECT_FLOAT_EQ(gbuoy[i], g[i]);
}

TEST_F(DriverTest, EachTriggerKindWritesAtItsSteps) {
  ScratchDir dir("triggers");
  testing::set_basin_at_rest(kBasin, 1, 12, 4);
  ITSOUT = 1;  // count-up, period 3 from 1
  NTSOUTP = 3;
  NTSOUTC = 1;
  ISURFOUT = 1;  // next step from 2, two writes per reference period
  NSURFNXT = 2;
  NSURFWPP = 2;
  NRESPRTP = 5;  // pass counter
  NRESPRTC = 1;
  ICONHOUT(1) = 1;  // next step, class on
  NCONHNXT(1) = 4;
  NCONHWPP(1) = 1;
  TRANSW(1) = 1;
  ICONHOUT(2) = 1;  // next step, class off: advances without writing
  NCONHNXT(2) = 4;
  NCONHWPP(2) = 1;
  ILSHA = 1;  // equality step, NSTEPREF / 24 = 0: once only
  NLSHANXT = 5;
  IRSTOUT = 1;  // every reference period
  ASSERT_EQ(testing::run_driver(dir), 0);
  EXPECT_EQ(steps_of("TSOUT"), (std::vector<int>{3, 6, 9, 12}));
  EXPECT_EQ(steps_of("SURFCON"), (std::vector<int>{2, 4, 6, 8, 10, 12}));
  EXPECT_EQ(steps_of("RESIDPRT"), (std::vector<int>{5, 10}));
  EXPECT_EQ(steps_of("CONHOUT"), (std::vector<int>{4, 8, 12}));
  EXPECT_EQ(NCONHNXT(2), 16);
  EXPECT_EQ(steps_of("LSHA"), (std::vector<int>{5, 12}));  // and the final call
  EXPECT_EQ(LSHAFIN, 1);
  EXPECT_EQ(steps_of("RSTWRITE"), (std::vector<int>{4, 8, 12}));
}

TEST_F(DriverTest, CountUpOutputUnderTheDynamicStepRestartsPastItsPeriod) {
  ScratchDir dir("overshoot");
  testing::set_basin_at_rest(kBasin, 1, 20, 10);
  IDTDYN = 1;
  DTDYNFAC = 0.5f;
  TREFPER = 1000.0f;
  ITSOUT = 1;
  NTSOUTP = 3;
  NTSOUTC = 1;
  ASSERT_EQ(testing::run_driver(dir), 0);
  // Passes end at N = 1, 3, 6, 10, 15, 20: the counter reads 2, 4 (due,
  // then 3 - 4 + 3 = 2), 6 (due, 3 - 6 + 5 = 2), 7 (due).
  EXPECT_EQ(steps_of("CALUVW"), (std::vector<int>{1, 3, 6, 10, 15, 20}));
  EXPECT_EQ(steps_of("TSOUT"), (std::vector<int>{6, 15}));
}

TEST_F(DriverTest, RestartFilesAtTheEndFollowTheRestartOption) {
  struct Case {
    int irstout;
    std::vector<std::string> end;
  };
  const Case cases[] = {
      {-1, {"RUNSUMPRT", "RSTWRITE"}},
      {-11, {"RUNSUMPRT", "RSTWRITE"}},
      {-2, {"RUNSUMPRT", "RSTWMOD"}},
      {0, {"RUNSUMPRT"}},
      {2, {"RUNSUMPRT"}},  // periodic only: N = 6 is no multiple of 2 x 4
  };
  for (const Case& c : cases) {
    ScratchDir dir("restart");
    testing::set_basin_at_rest(kBasin, 1, 6, 4);
    IRESAVG = 2;
    IRSTOUT = c.irstout;
    ASSERT_EQ(testing::run_driver(dir), 0);
    std::vector<std::string> end = calls_at(6);
    end.erase(end.begin(), end.begin() + 8);  // the pass itself
    EXPECT_EQ(end, c.end) << "IRSTOUT " << c.irstout;
  }
}

TEST_F(DriverTest, UniformBottomStressIsHandedToTheBed) {
  ScratchDir dir("stress");
  testing::set_basin_at_rest(kBasin, 2, 0, 4);
  const float u = 0.5f, cd = 0.004f;
  for (int L = 1; L <= LC; ++L) {
    STBX(L) = cd;
    U(L, 1) = u;
  }
  CTE2P667 = 3.5f;
  ASSERT_EQ(testing::run_driver(dir), 0);
  const int centre = LIJMAP(2, 2);
  EXPECT_FLOAT_EQ(BSTRX(centre), cd * u * u);
  EXPECT_FLOAT_EQ(BSTRCOH(centre), cd * u * u);
  EXPECT_FLOAT_EQ(BSTRSND(centre), cd * u * u);
  EXPECT_FLOAT_EQ(QQ1(centre, 0), 3.5f * cd * u * u);
}

TEST_F(DriverTest, ChecksAtEntryStopBeforeTheFirstPass) {
  struct Case {
    const char* what;
    void (*set)();
    const char* message;
  };
  const Case cases[] = {
      {"ICM linkage", [] { IWASP = 99; }, "CARD 5"},
      {"budget writes", [] { ITOXALL = 1; NTOXALLW = 0; }, "CARD 441"},
  };
  for (const Case& c : cases) {
    ScratchDir dir("entry");
    testing::set_basin_at_rest(kBasin, 1, 3, 4);
    c.set();
    std::string console;
    EXPECT_EQ(testing::run_driver(dir, &console), 1) << c.what;
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    EXPECT_TRUE(testing::member_calls().empty()) << c.what;
  }
  IWASP = 0;
  ITOXALL = 0;
}

TEST_F(DriverTest, ASelectedStubStopsTheRunAtEntryNamingIt) {
  struct Case {
    const char* name;
    void (*select)();
    void (*restore)();
  };
  const Case cases[] = {
      {"WAVEBL", [] { IWAVEOPT = 1; }, [] { members().WAVEBL = real_members().WAVEBL; }},
      {"CALPUV2TDRY", [] { IWETDRY = 1; },
       [] { members().CALPUV2TDRY = real_members().CALPUV2TDRY; }},
      {"CALCONC_PAR", [] { ICONCSW = -1; },
       [] { members().CALCONC_PAR = real_members().CALCONC_PAR; }},
      {"FOODCHAIN", [] { TRANSW(5) = 1; IFOODCH = 1; },
       [] { members().FOODCHAIN = real_members().FOODCHAIN; }},
      {"CALSFT", [] { TRANSW(4) = 1; }, [] { members().CALSFT = real_members().CALSFT; }},
  };
  for (const Case& c : cases) {
    if (!is_not_built(c.name)) continue;
    ScratchDir dir("stub");
    testing::set_basin_at_rest(kBasin, 1, 3, 4);
    c.select();
    c.restore();
    std::string console;
    EXPECT_EQ(testing::run_driver(dir, &console), 1);
    EXPECT_NE(console.find(std::string(" ") + c.name + ": THIS PART OF THE MODEL IS NOT BUILT YET"),
              std::string::npos)
        << console;
    EXPECT_TRUE(testing::member_calls().empty()) << c.name;
  }
}

// The wind double raises the stress by 0.1 at every call.
void rising_wind() {
  for (int L = 1; L <= LC; ++L) {
    TAUSX(L) += 0.1f;
    TAUSY(L) += 0.05f;
  }
}

TEST_F(DriverTest, SurfaceStressMovesBeforeTheSolveOnlyForTheMiddleMomentumOptions) {
  struct Case {
    int imomopt;
    bool before;  // wind called before the external solve, EXFUE corrected
  };
  // Options 3 and 4 stop a two-level run at set-up (they halve the layer step).
  for (const Case c : {Case{0, false}, Case{5, true}, Case{8, true}, Case{9, false}}) {
    ScratchDir dir("wind");
    testing::set_basin_at_rest(kBasin, 2, 1, 4);
    IMOMOPT = c.imomopt;
    for (int L = 1; L <= LC; ++L) TAUSX(L) = TAUSY(L) = 0.0f;
    members().CALTSWIND = [] { rising_wind(); };
    // The momentum double leaves zero forcing and shear right-hand sides.
    members().CALEXP2T = [] {
      RArr2& scr = thread_scratch().TPSCR1;
      for (int L = 1; L <= LC; ++L) {
        EXFUE(L) = EXFVE(L) = 0.0f;
        scr(L, shear_u_base() + KS) = scr(L, shear_v_base() + KS) = 0.0f;
      }
    };
    static std::vector<std::string> order;
    order.clear();
    members().CALPUV2T = [] { order.push_back("SOLVE"); };
    members().CALUVW = [](int, int) { order.push_back(TAUSX(2) > 0.25f ? "UVW-AFTER-3" : "UVW"); };
    ASSERT_EQ(testing::run_driver(dir), 0);
    const int L = LIJMAP(2, 2);
    // Set-up calls the wind twice (0.2); the pass once more (0.3).
    EXPECT_FLOAT_EQ(TAUSX(L), 0.3f);
    EXPECT_FLOAT_EQ(TAUSX1(L), 0.2f);
    // The shear equation of the top interior interface loses -CDZFL x stress.
    const RArr2& scr = thread_scratch().TPSCR1;
    EXPECT_FLOAT_EQ(scr(L, shear_u_base() + KS), -CDZFL(KS) * 0.3f);
    EXPECT_FLOAT_EQ(scr(L, shear_v_base() + KS), -CDZFL(KS) * 0.15f);
    const float dexf = c.before ? DT * SUB(L) * DYFACU(L) * 0.1f : 0.0f;
    EXPECT_FLOAT_EQ(EXFUE(L), dexf) << "IMOMOPT " << c.imomopt;
    EXPECT_FLOAT_EQ(EXFVE(L), c.before ? DT * SVB(L) * DXFACV(L) * 0.05f : 0.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"SOLVE", "UVW-AFTER-3"}));
  }
}

TEST_F(DriverTest, ParallelTransportRunsWithTheSerialSwitchAndRestoresIt) {
  ScratchDir dir("conc");
  testing::set_basin_at_rest(kBasin, 1, 2, 4);
  ICONCSW = -1;
  static std::vector<int> seen;
  seen.clear();
  members().CALCONC_PAR = [](int, int) { seen.push_back(ICONCSW); };
  ASSERT_EQ(testing::run_driver(dir), 0);
  EXPECT_EQ(seen, (std::vector<int>{1, 1}));
  EXPECT_EQ(ICONCSW, -1);
  EXPECT_TRUE(steps_of("CALCONC").empty());
}

TEST_F(DriverTest, OneLayerVelocitiesComeFromTheDepthIntegratedFlows) {
  ScratchDir dir("onelayer");
  testing::set_basin_at_rest(kBasin, 1, 1, 4);
  members().CALPUV2T = [] {
    for (int L = 2; L <= LA; ++L) {
      UHDYE(L) = 50.0f;
      VHDXE(L) = -20.0f;
    }
  };
  static float u_seen = 0.0f, v_seen = 0.0f;
  members().CALUVW = [](int, int) {
    u_seen = U(2, 1);
    v_seen = V(2, 1);
  };
  ASSERT_EQ(testing::run_driver(dir), 0);
  // Flow over depth and face width: 50 / (2 x 100), -20 / (2 x 100).
  EXPECT_FLOAT_EQ(u_seen, 0.25f);
  EXPECT_FLOAT_EQ(v_seen, -0.1f);
  EXPECT_TRUE(steps_of("CALAVB").empty());
  EXPECT_TRUE(steps_of("CALQQ2T").empty());
}

// Over several passes without density effects the previous level follows
// the cleared one too (from the second pass on both hold zeros).
TEST_F(DriverTest, BuoyancyIsZeroWithoutDensityEffects) {
  for (int steps : {1, 3})
    for (float bsc : {0.0f, 1.0f}) {
      ScratchDir dir("buoy");
      testing::set_basin_at_rest(kBasin, 2, steps, 4);
      BSC = bsc;
      for (int L = 1; L <= LC; ++L) BUOY(L, 1) = BUOY(L, 2) = 0.01f;
      ASSERT_EQ(testing::run_driver(dir), 0);
      for (int L = 2; L <= LA; ++L)
        for (int K = 1; K <= KC; ++K) {
          EXPECT_FLOAT_EQ(BUOY1(L, K), bsc > 0.0f || steps == 1 ? 0.01f : 0.0f) << steps << " " << bsc;
          EXPECT_FLOAT_EQ(BUOY(L, K), bsc > 0.0f ? 0.01f : 0.0f) << steps << " " << bsc;
        }
      EXPECT_EQ(steps_of("CALBUOY").size(), bsc > 0.0f ? static_cast<std::size_t>(steps) : 0u);
    }
}

// With the linear law of salinity the equation of state writes every water
// value of a pass: the previous level holds the values the pass before left
// (the starting ones after the first pass), and the dummy cells keep each
// level's own values.
TEST_F(DriverTest, BuoyancyOfSalinityKeepsThePreviousLevelAndTheDummyCells) {
  for (int steps : {1, 2}) {
    SCOPED_TRACE("steps " + std::to_string(steps));
    ScratchDir dir("buoy-salt");
    testing::set_basin_at_rest(kBasin, 2, steps, 4);
    members().CALBUOY = real_members().CALBUOY;
    BSC = 1.0f;
    IBUOYLIN = 1;
    TRANSW(1) = 1;
    for (int K = 1; K <= KC; ++K)
      for (int L = 1; L <= LC; ++L) {
        SAL(L, K) = 10.0f + static_cast<float>(L + K);
        BUOY(L, K) = 0.02f;
        BUOY1(L, K) = 0.03f;
      }
    ASSERT_EQ(testing::run_driver(dir), 0);
    IBUOYLIN = 0;
    TRANSW(1) = 0;
    for (int K = 1; K <= KC; ++K) {
      for (int L = 2; L <= LA; ++L) {
        const float b = 7.5e-4f * SAL(L, K);
        EXPECT_EQ(BUOY(L, K), b);
        EXPECT_EQ(BUOY1(L, K), steps == 1 ? 0.02f : b);
      }
      for (int L : {1, LC}) {
        EXPECT_EQ(BUOY(L, K), 0.02f);
        EXPECT_EQ(BUOY1(L, K), 0.03f);
      }
    }
  }
}

TEST_F(DriverTest, ExtremesCheckNamesTheFirstCellAndKeepsThePlaceWhenNoneBeatsTheStart) {
  ScratchDir dir("extremes");
  testing::set_basin_at_rest(kBasin, 2, 2, 4);
  IEXTREM = 1;
  for (int K = 1; K <= KC; ++K)
    for (int L = 1; L <= LC; ++L) {
      SAL(L, K) = 10.0f;
      DYE(L, K) = 0.0f;
      SFL(L, K) = 0.0f;
    }
  SAL(LIJMAP(3, 2), 2) = 35.0f;  // largest; the smallest ties and the first cell wins
  // In the second pass the salinity falls below the starting maximum.
  members().CSERTUPD = [](int) {
    if (N == 2)
      for (int K = 1; K <= KC; ++K)
        for (int L = 1; L <= LC; ++L) SAL(L, K) = -200000.0f;
  };
  std::string console;
  ASSERT_EQ(testing::run_driver(dir, &console), 0);
  const std::string first =
      "  N=         1\n"
      "  SALMAX=       35.0000     I,J,K=         3         2         2\n"
      "  SALMIN=       10.0000     I,J,K=         1         1         1\n";
  EXPECT_NE(console.find(first), std::string::npos) << console;
  const std::string second =
      "  SALMAX=  -100000.0000     I,J,K=         3         2         2\n"
      "  SALMIN=  -200000.0000     I,J,K=         1         1         1\n";
  EXPECT_NE(console.find(second), std::string::npos) << console;
  // The dye lines go to the run log as well, the salinity lines do not.
  const std::string log = dir.read("TAMOLOG.OUT");
  EXPECT_NE(log.find("  DYEMAX="), std::string::npos);
  EXPECT_EQ(log.find("  SALMAX="), std::string::npos);
}

TEST_F(DriverTest, SlopeRatiosDivideTheBottomStressByTheDownSlopeGravityTerm) {
  ScratchDir dir("slope");
  testing::set_basin_at_rest(kBasin, 1, 0, 4);
  ISEDOPT3 = 1;
  const int L = LIJMAP(2, 2);
  // The bed falls by 0.1 m towards the cell from the west; flat to the south.
  BELV(L - 1) = BELV(L) + 0.1f;
  for (int M = 1; M <= LC; ++M) {
    STBX(M) = 0.004f;
    U(M, 1) = 0.5f;
  }
  ASSERT_EQ(testing::run_driver(dir), 0);
  const float gx = SUB(L) * G * HU(L) * 0.1f * RDXFACU(L);
  EXPECT_FLOAT_EQ(BSLRX(L), BSTRX(L) / gx);
  EXPECT_FLOAT_EQ(BSLRY(L), 1.0f);
  EXPECT_FLOAT_EQ(BSLRZ(L), 1.0f);
}

// The velocity member of pass N writes a new level of its own (layer K of
// every field holding 10 N + K); at its next call the previous level holds
// exactly that, and of the new level the layers read before it is rewritten
// (the bottom one for the friction and, under the ice drag, the surface one)
// hold the values of the previous level too.
TEST_F(DriverTest, ThePassShiftsEveryLayerLevelAndKeepsTheLayersReadBeforeTheVelocities) {
  for (int ice : {0, 1}) {
    SCOPED_TRACE("ICEOPT " + std::to_string(ice));
    ScratchDir dir("levels");
    testing::set_basin_at_rest(kBasin, 4, 4, 4);
    ICEOPT = ice;
    static int mismatches, checked;
    mismatches = checked = 0;
    members().CALUVW = [](int, int) {
      const float prev = 10.0f * static_cast<float>(N - 1);
      for (int L = 2; L <= LA; ++L)
        for (int K = 1; K <= KC; ++K) {
          if (N > 1) {
            ++checked;
            const float was = prev + static_cast<float>(K);
            for (const RArr2* a : {&U1, &V1, &UHDY1, &VHDX1, &W1}) mismatches += (*a)(L, K) != was;
            if (K == 1 || (ICEOPT == 1 && K == KC)) mismatches += U(L, K) != was || V(L, K) != was;
          }
          const float now = 10.0f * static_cast<float>(N) + static_cast<float>(K);
          for (RArr2* a : {&U, &V, &UHDY, &VHDX, &W}) (*a)(L, K) = now;
        }
    };
    ASSERT_EQ(testing::run_driver(dir), 0);
    EXPECT_EQ(checked, 3 * 9 * 4);
    EXPECT_EQ(mismatches, 0);
  }
  ICEOPT = 0;
}

// The driver's loops run on the team over a basin wide enough, and over one
// of few cells in many layers, whose layered members run on theirs: four
// threads give the serial fields bit for bit.
TEST_F(DriverTest, ThreadedPassesGiveTheSerialFields) {
  struct Basin {
    const char* name;
    std::vector<std::string> map;
    int kc;
  };
  const Basin basins[] = {{"70 x 70 cells, 2 layers", std::vector<std::string>(70, std::string(70, '.')), 2},
                          {"40 x 30 cells, 30 layers", std::vector<std::string>(30, std::string(40, '.')), 30}};
  for (const Basin& b : basins) {
    SCOPED_TRACE(b.name);
    auto run = [&](int threads) {
      ScratchDir dir("threads");
      testing::set_basin_at_rest(b.map, b.kc, 3, 4);
      for (int K = 1; K <= KC; ++K)
        for (int L = 2; L <= LA; ++L) {
          U(L, K) = 0.3f * std::sin(0.01f * L + K);
          V(L, K) = 0.2f * std::cos(0.017f * L);
          STBX(L) = STBY(L) = 0.003f;
        }
      ICORNER = 1;
      for (int L = 1; L <= LC; ++L) CORNCOEF(L) = 2.0f;
      members().CALUVW = [](int, int) {
        for (int K = 1; K <= KC; ++K)
          for (int L = 2; L <= LA; ++L) U(L, K) *= 1.01f;
      };
      const int before = omp_get_max_threads();
      omp_set_num_threads(threads);
      EXPECT_EQ(testing::run_driver(dir), 0);
      omp_set_num_threads(before);
      EXPECT_TRUE(frame::wide());
      std::vector<float> out;
      for (int L = 2; L <= LA; ++L)
        for (float x : {BSTRX(L), BSTRY(L), QQ(L, 0), QQ(L, KC), HPCOR(L), UATV(L), VATU(L), U2(L, 2),
                        TBCE(L), TBCN(L)})
          out.push_back(x);
      return out;
    };
    const std::vector<float> serial = run(1);
    const std::vector<float> threaded = run(4);
    ASSERT_EQ(serial.size(), threaded.size());
    EXPECT_TRUE(serial == threaded);
  }
}

}  // namespace
}  // namespace tamo

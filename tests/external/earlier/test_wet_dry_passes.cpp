// The earlier three-level surface passes with wetting and drying
// (CALPUVA4, CALPUVA5) on small basins of the surface fixture, the test
// playing the driver: a lake at rest over dry shoals stays at rest, a
// closed basin keeps its water volume with sources and drying, the seiche
// keeps its long-wave period, dry cells reopen, channel links level their
// basins, and the stops (solver option, re-solve limit, crash path) exit
// non-zero with their messages.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "earlier_fixture.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/series.hpp"

namespace tamo::testing {
namespace {

using WetDryPassTest = SurfaceTest;

// Wet/dry controls of the pass on a basin build_basin set up: explicit
// transports formed here (IWETDRY 10), drying below 1 cm, wetting above
// 5 cm (each plus half the bed step across a face), dry cells waiting
// `wait` leapfrog passes.
void prepare_a4(int isolver, int wait = 3) {
  prepare_earlier(isolver);
  IWETDRY = 10;
  IBSTROPT3 = 0;
  IDRYOPT = wait;
  IALTPUV1 = 0;
  IALTPUV2 = 10;
  HDRYTH = 0.01f;
  HWETTH = 0.05f;
  // Each face's thresholds raised by half the bed step across it, as the
  // start-up sets them.
  for (int L = 1; L <= LC; ++L) {
    const bool water = L >= 2 && L <= LA;
    const float du = water ? 0.5f * std::fabs(BELV(L) - BELV(L - 1)) : 0.0f;
    const float dv = water ? 0.5f * std::fabs(BELV(L) - BELV(LSCELL(L))) : 0.0f;
    HWETU(L) = HWETTH + du;
    HDRYU(L) = HDRYTH + du;
    HWETV(L) = HWETTH + dv;
    HDRYV(L) = HDRYTH + dv;
  }
  IDRY.fill(0);
  NMDCH = 0;
}

// The basin; a shoal of the basin description (bed_at above 0) is built 5 mm deep below
// the still water, then raised to its bed: the start-up checks of a run
// without wetting and drying would refuse a cell that starts dry.
void build_a4(SurfaceSpec spec) {
  const auto bed = spec.bed_at;
  if (bed) spec.bed_at = [bed](int i, int j) { return std::min(bed(i, j), -0.005f); };
  build_basin(spec);
  if (!bed) return;
  for (int L = 2; L <= LA; ++L) {
    BELV(L) = bed(IL(L), JL(L));
    HSTATIC(L) = -BELV(L);
  }
}

// A channel of 12 cells, 5 m deep, whose three east cells are a shoal 0.5 m
// above the still water, holding 5 mm of water.
SurfaceSpec shoal_channel() {
  SurfaceSpec spec;
  spec.map = closed_channel(12);
  spec.bed_at = [](int i, int) { return i >= 11 ? 0.5f : -5.0f; };
  return spec;
}
float shoal_surface(int L) { return BELV(L) > 0.0f ? BELV(L) + 0.005f : 0.0f; }

struct WetDryMember {
  const char* name;
  Member run;
};
const WetDryMember kWetDryMembers[] = {
    {"CALPUVA4", CALPUVA4}, {"CALPUVA5", CALPUVA5}, {"CALPUVA6", CALPUVA6}, {"CALPUVA7", CALPUVA7}};
// The members that count the passes a cell stays dry.
const WetDryMember kCountingMembers[] = {
    {"CALPUVA4", CALPUVA4}, {"CALPUVA6", CALPUVA6}, {"CALPUVA7", CALPUVA7}};

// Still water over the shoals stays still for every solver the pass takes:
// the wet surface keeps its level, the shoal cells go dry at the first call
// and stay so, and no water crosses a face.
TEST_F(WetDryPassTest, LakeAtRestOverDryShoalsStaysAtRest) {
  for (const WetDryMember& m : kWetDryMembers) {
    for (int isolver : {0, 1, 2, 3, 41}) {
      SCOPED_TRACE(std::string(m.name) + " " + std::to_string(isolver));
      build_a4(shoal_channel());
      prepare_a4(isolver, 100);
      set_surface(shoal_surface);
      std::vector<int> idry;
      for (int s = 0; s < 6; ++s) {
        earlier_step(m.run, 0);
        std::vector<int> now;
        for (int L = 2; L <= LA; ++L) now.push_back(IDRY(L) > 0);
        if (s > 0) EXPECT_EQ(now, idry) << "step " << N;
        idry = now;
      }
      for (int L = 2; L <= LA; ++L) {
        EXPECT_NEAR(elevation(L), shoal_surface(L), 1e-5) << "cell " << IL(L);
        EXPECT_NEAR(UHDYE(L), 0.0f, 1e-3f) << "cell " << IL(L);
        EXPECT_EQ(IDRY(L) > 0, BELV(L) > 0.0f) << "cell " << IL(L);
      }
    }
  }
}

// A closed basin with a source in the deep end and a withdrawal beside the
// shoal: each pass changes the volume by its length times the net source it
// kept (after the withdrawal limit and the dry-cell clip), to 1e-6 of the
// volume, the leapfrog pass counted from two levels back.
TEST_F(WetDryPassTest, ClosedBasinGainsExactlyItsSources) {
  for (const WetDryMember& m : kWetDryMembers) {
    SCOPED_TRACE(m.name);
    build_a4(shoal_channel());
    prepare_a4(2);
    set_surface(shoal_surface);
    const int src = LIJMAP(2, 2), sink = LIJMAP(10, 2);
    double older = basin_volume(), now = older;
    for (int s = 0; s < 40; ++s) {
      QSUME.fill(0.0f);
      QSUM.fill(0.0f);
      QSUME(src) = QSUM(src, 1) = 50.0f;
      QSUME(sink) = QSUM(sink, 1) = s < 20 ? -20.0f : 0.0f;
      earlier_step(m.run, 0);
      double q = 0.0;
      for (int L = 2; L <= LA; ++L) q += QSUME(L);
      const double from = N == 1 ? now : older;
      const double delt = N == 1 ? DT : 2.0 * DT;
      const double v = basin_volume();
      EXPECT_NEAR((v - from - delt * q) / v, 0.0, 1e-6) << "step " << N;
      older = now;
      now = v;
    }
  }
}

// A closed basin of 40 cells of 500 m, 10 m deep, frictionless, released
// from its first mode: the period is 2 L / sqrt(g H) to 2 %, with a
// correction pass every fifth step, and the volume is kept to 1e-6.
TEST_F(WetDryPassTest, SeichePeriodIsTwiceTheLengthOverTheWaveSpeed) {
  for (const WetDryMember& m : kWetDryMembers) {
    SCOPED_TRACE(m.name);
    const SeicheResult r = closed_basin_seiche(
        m.run, [](int s) { prepare_a4(s); }, 2);
    EXPECT_NEAR(r.period, 1.0, 0.02);
    EXPECT_NEAR(r.volume, 1.0, 1e-6);
    for (int l = 2; l <= LA; ++l) EXPECT_EQ(IDRY(l), 0);
  }
}

// A dry cell counts the leapfrog passes it stays dry and reopens its faces
// after IDRYOPT of them, when the wet/dry pass judges it afresh (here dry
// again); with IDRYOPT <= 0 it never reopens.
TEST_F(WetDryPassTest, DryShoalReopensAfterItsWaitingPasses) {
  const struct {
    int wait;
    std::vector<int> idry;  // IDRY of a shoal cell after calls 1, 2, ...
  } cases[] = {{3, {1, 2, 3, 1, 2, 3, 1}}, {1, {1, 1, 1, 1}}, {0, {1, 2, 3, 4, 5, 6}}};
  for (const WetDryMember& m : kCountingMembers)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(m.name) + " " + std::to_string(c.wait));
      build_a4(shoal_channel());
      prepare_a4(2, c.wait);
      set_surface(shoal_surface);
      const int shoal = LIJMAP(12, 2);
      std::vector<int> seen;
      for (std::size_t s = 0; s < c.idry.size(); ++s) {
        earlier_step(m.run, 0);
        seen.push_back(IDRY(shoal));
      }
      EXPECT_EQ(seen, c.idry);
    }
}

// One sub-grid channel link of the given type, host and channel cells (1
// for none), iterated at most cap times to a flow tolerance of 1e-3 m3/s,
// its flows starting at zero.
void one_link(int type, int host, int u, int v, int cap) {
  NMDCH = 1;
  for (IArr1* a : {&ICHNTYP, &LCHNH, &LCHNU, &LCHNV, &MDCHSET}) a->allocate(1);
  for (RArr1* a : {&QCHNU, &QCHNV, &MDCHQUN, &MDCHQVN, &MDCHP}) a->allocate(1);
  ICHNTYP(1) = type;
  LCHNH(1) = host;
  LCHNU(1) = u;
  LCHNV(1) = v;
  MDCHITM = cap;
  MDCHWT = 1.0e-3f;
}

// Two basins joined only by a sub-grid channel (type 1: host in the west
// basin, its channel cell in the east one), the west one 10 cm higher: the
// link carries water east until the levels meet, the total volume is kept,
// and each call logs its iteration count. With the iteration cap 0 the
// first unconverged iteration writes "MODCHAN.DIA" and keeps the flows as
// they were (none).
TEST_F(WetDryPassTest, ChannelLinkLevelsTwoBasinsAndKeepsTheirVolume) {
  for (const WetDryMember& m : kWetDryMembers)
    for (int cap : {20, 0}) {
      SCOPED_TRACE(std::string(m.name) + " " + std::to_string(cap));
      SurfaceSpec spec;
      spec.map = {"999999999", "9...9...9", "999999999"};
      build_a4(spec);
      prepare_a4(2);
      one_link(1, LIJMAP(4, 2), LIJMAP(6, 2), 1, cap);
      set_surface([](int l) { return IL(l) <= 4 ? 0.1f : 0.0f; });
      const double v0 = basin_volume();
      io::flush_all();
      const std::size_t logged = dir_.read("TAMOLOG.OUT").size();
      for (int s = 0; s < 60; ++s) earlier_step(m.run, 0);
      EXPECT_NEAR(basin_volume() / v0, 1.0, 1e-6);
      io::flush_all();
      const std::string log = dir_.read("TAMOLOG.OUT");
      // CALPUVA7 logs its link iterations only with a per-step log.
      EXPECT_EQ(log.find(" MDCHITR = ", logged) != std::string::npos, m.run != Member(CALPUVA7));
      if (cap == 0) {
        ASSERT_TRUE(dir_.exists("MODCHAN.DIA"));
        const std::vector<std::string> dia = split_lines(dir_.read("MODCHAN.DIA"));
        ASSERT_EQ(dia.size(), 3u);
        EXPECT_EQ(dia[0].substr(0, 8), " TIME = ");
        EXPECT_EQ(dia[1], "");
        EXPECT_EQ(dia[2].substr(0, 7), "      1");
        // The flows are never adopted: no water crosses.
        EXPECT_NEAR(elevation(LIJMAP(2, 2)), 0.1f, 1e-5f);
        EXPECT_NEAR(elevation(LIJMAP(8, 2)), 0.0f, 1e-5f);
      } else {
        EXPECT_NEAR(elevation(LIJMAP(2, 2)), elevation(LIJMAP(8, 2)), 0.01f);
      }
    }
}

// Three basins joined by one sub-grid channel with both partners (type 3:
// host in the west basin of the upper row, its U-side channel cell in the
// east basin of that row, its V-side one in the basin below), the host's
// basin 10 cm higher: the link drains the host's basin into the other two,
// alike, and keeps the total volume.
TEST_F(WetDryPassTest, ChannelLinkWithBothPartnersLevelsThreeBasins) {
  for (const WetDryMember& m : kWetDryMembers) {
    SCOPED_TRACE(m.name);
    SurfaceSpec spec;
    spec.map = {"999999999", "9...9...9", "999999999", "9...99999", "999999999"};
    build_a4(spec);
    prepare_a4(2);
    one_link(3, LIJMAP(4, 4), LIJMAP(6, 4), LIJMAP(4, 2), 20);
    set_surface([](int l) { return JL(l) == 4 && IL(l) <= 4 ? 0.1f : 0.0f; });
    const double v0 = basin_volume();
    // Mean surface elevation of the basin of cell l (m).
    auto level = [](int l) {
      double v = 0.0;
      int n = 0;
      for (int L = 2; L <= LA; ++L)
        if (JL(L) == JL(l) && (IL(L) <= 4) == (IL(l) <= 4)) {
          v += elevation(L);
          ++n;
        }
      return v / n;
    };
    for (int s = 0; s < 10; ++s) {
      earlier_step(m.run, 0);
      EXPECT_NEAR(basin_volume() / v0, 1.0, 1e-6);
    }
    // The host's basin gives, the two equal channel basins receive alike.
    EXPECT_LT(level(LIJMAP(2, 4)), 0.09);
    EXPECT_GT(level(LIJMAP(8, 4)), 0.005);
    EXPECT_NEAR(level(LIJMAP(8, 4)), level(LIJMAP(2, 2)), 1e-5);
  }
}

// Runs one call and returns the stop status (0: no stop) and its reason,
// with the console text.
Outcome run_call(int istl, Member m = CALPUVA4) { return run_member_call(m, istl); }

// A cell between two prescribed-level cells takes both their couplings:
// still water at the prescribed level, on every wet/dry member, stays
// still.
TEST_F(WetDryPassTest, CellBetweenTwoPrescribedLevelsStaysAtRest) {
  for (const WetDryMember& m : kWetDryMembers) {
    SCOPED_TRACE(m.name);
    SurfaceSpec spec;
    spec.map = closed_channel(3);
    spec.npser = 1;
    BoundaryCell w, e;
    w.i = 2;
    e.i = 4;
    w.j = e.j = 2;
    w.ser = e.ser = 1;
    spec.west = {w};
    spec.east = {e};
    build_a4(spec);
    prepare_a4(2);
    PSERT(1) = G * 0.1f;
    set_surface([](int) { return 0.1f; });
    for (int s = 0; s < 10; ++s) earlier_step(m.run, 5);
    for (int L = 2; L <= LA; ++L) EXPECT_NEAR(elevation(L), 0.1f, 1e-5f) << "cell " << IL(L);
  }
}

// The friction options of IWETDRY on a uniform flow of 0.5 m/s over a
// drag coefficient of 0.003, and what becomes of the explicit transports
// the momentum step left (7 m3/s): implicit drag only from 10 on with card
// 5 item 10 set, the friction-balance factor for 3, dropped transports up
// to 4, kept ones for 5 to 9.
TEST_F(WetDryPassTest, FrictionOptionsFollowIwetdry) {
  const struct {
    int iwetdry, implicit;
    bool kept, dropped;
    double rfric;  // expected factor of an interior U face; < 0: see the form
  } cases[] = {{2, 0, false, true, 1.0},
               {3, 0, false, true, -3.0},
               {5, 0, true, false, 1.0},
               {10, 0, false, false, 1.0},
               {10, 1, false, false, -10.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.iwetdry) + " " + std::to_string(c.implicit));
    build_a4(shoal_channel());
    prepare_a4(2);
    set_surface([](int) { return 0.0f; });
    IWETDRY = c.iwetdry;
    IBSTROPT3 = c.implicit;
    BFIMPWT = 0.55f;
    BFEXPWT = 0.45f;
    for (int L = 1; L <= LC; ++L) {
      STBX(L) = STBY(L) = 0.003f;
      U(L, 1) = 0.5f;
      FUHDYE(L) = 7.0f;
      FVHDXE(L) = 0.0f;
    }
    const int L = LIJMAP(5, 2);
    const float h = HU(L), delt = DT2;
    N = 1;
    CALPUVA4(3);
    double expected = c.rfric;
    if (c.rfric == -3.0) expected = 1.0 / (1.0 / h * DT * 0.003 * 0.5);
    if (c.rfric == -10.0) expected = 1.0 / (1.0 + 1.0 / h * 0.55 * delt * 0.003 * 0.5);
    EXPECT_NEAR(RFRICU(L), expected, 1e-5 * expected);
    if (c.kept) EXPECT_EQ(FUHDYE(L), 7.0f);
    if (c.dropped) EXPECT_EQ(FUHDYE(L), 0.0f);
  }
}

// The equation files over the first three calls of a run, the first of
// which re-solves once (the shoal drying): "EQCOEF.OUT" holds one header (N
// and the re-solve count) and one row per cell for each solve of the
// latest call; "EQCOEF1.OUT" is written at N = 1 and kept, "EQTERM.OUT"
// exists after the calls at N = 1 and 2 only; "FP.OUT" never exists.
TEST_F(WetDryPassTest, EquationFilesHoldEverySolveOfTheCall) {
  build_a4(shoal_channel());
  prepare_a4(2);
  set_surface(shoal_surface);
  IEQDUMP = 1;
  const int solves[] = {2, 1, 1};
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    const Outcome o = run_call(n == 1 ? 2 : 3);
    ASSERT_EQ(o.status, 0);
    const std::vector<std::string> coef = split_lines(dir_.read("EQCOEF.OUT"));
    ASSERT_EQ(coef.size(), static_cast<std::size_t>(solves[n - 1] * LA));
    for (int k = 0; k < solves[n - 1]; ++k)
      EXPECT_EQ(coef[static_cast<std::size_t>(k * LA)].substr(0, 10), io::fstring("(2I5)", {n, k}));
    EXPECT_TRUE(dir_.exists("EQCOEF1.OUT"));
    EXPECT_EQ(dir_.exists("EQTERM.OUT"), n <= 2);
    EXPECT_FALSE(dir_.exists("FP.OUT"));
  }
}

// A basin large enough for the cell sweeps to thread, with a drying
// corner shoal and implicit drag: every member gives the same fields, bit
// for bit, on one thread and on four.
TEST_F(WetDryPassTest, ThreadedSweepsGiveTheSerialAnswer) {
  for (const WetDryMember& m : kWetDryMembers) {
    SCOPED_TRACE(m.name);
    expect_thread_count_free([&m](int threads) {
      omp_set_num_threads(threads);
      SurfaceSpec spec;
      spec.map = threading_basin();
      spec.bed_at = [](int i, int j) { return i > 60 && j > 60 ? 0.2f : -10.0f; };
      build_a4(spec);
      prepare_a4(2);
      IBSTROPT3 = 1;
      for (int L = 1; L <= LC; ++L) STBX(L) = STBY(L) = 0.003f;
      set_surface([](int l) { return BELV(l) > 0.0f ? BELV(l) + 0.005f : threading_mode(l); });
      for (int n = 0; n < 4; ++n) earlier_step(m.run, 0);
      std::vector<float> out;
      for (const RArr1* f : {&HP, &HU, &HV, &P, &UHDYE, &VHDXE, &RFRICU, &SUB, &SVB})
        for (int L = 2; L <= LA; ++L) out.push_back((*f)(L));
      for (int L = 2; L <= LA; ++L) out.push_back(static_cast<float>(IDRY(L)));
      return out;
    });
  }
}

// Solver options that name no solver of the pass, or LINBCG with an
// illegal stopping test, stop at entry with the state untouched.
TEST_F(WetDryPassTest, RefusedSolverOptionsStopBeforeAnyChange) {
  for (const WetDryMember& m : kWetDryMembers) {
    for (int isolver : {4, 9, 40, 45, 50, 55, 99}) {
      SCOPED_TRACE(std::string(m.name) + " " + std::to_string(isolver));
      build_a4(shoal_channel());
      prepare_a4(2);
      set_surface(shoal_surface);
      ISOLVER = isolver;
      std::vector<float> before;
      for (const RArr1* f : {&P, &P1, &HP, &H1P, &HU, &UHDYE, &FBUOYU, &CS, &CGCS})
        for (int L = 1; L <= LC; ++L) before.push_back((*f)(L));
      const Outcome o = run_call(3, m.run);
      EXPECT_NE(o.status, 0);
      const std::string line = " ISOLVER (ITEM 4 OF CARD 3) IS " + std::to_string(isolver) + ": " +
                               m.name + " TAKES 0 TO 3, 41 TO 44, 51 TO 54 OR A NEGATIVE VALUE";
      EXPECT_EQ(o.reason, line);
      EXPECT_NE(o.console.find(line), std::string::npos);
      std::size_t k = 0;
      for (const RArr1* f : {&P, &P1, &HP, &H1P, &HU, &UHDYE, &FBUOYU, &CS, &CGCS})
        for (int L = 1; L <= LC; ++L) ASSERT_EQ((*f)(L), before[k++]);
    }
  }
}

// The shoal going dry at the first call is one change of the wet/dry state:
// a limit of 0 allows its re-solve, a negative one stops with the message.
TEST_F(WetDryPassTest, WetDryResolveLimitStopsWithItsMessage) {
  const struct {
    int limit;
    bool stops;
  } cases[] = {{-1, true}, {0, false}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    build_a4(shoal_channel());
    prepare_a4(2);
    set_surface(shoal_surface);
    IALTPUV2 = c.limit;
    const Outcome o = run_call(2);
    EXPECT_EQ(o.status != 0, c.stops);
    if (!c.stops) continue;
    const std::string line = " CALPUVA4: WET/DRY RESOLVE PASSES EXCEED -1 AT N = 1";
    EXPECT_EQ(o.reason, line);
    EXPECT_NE(o.console.find(line), std::string::npos);
  }
}

// Still water with a withdrawal from one cell larger than it holds in a
// step, the withdrawal limit and the wet/dry pass off, the crash path of a
// negative depth on (INEGDCHK = 2); returns the cell.
int overdrawn_cell() {
  build_a4(shoal_channel());
  prepare_a4(2);
  set_surface([](int) { return 0.0f; });
  IWETDRY = 99;
  IGWATER = -1;
  INEGDCHK = 2;
  const int L = LIJMAP(4, 2);
  QSUME(L) = QSUM(L, 1) = -2.0e5f;
  return L;
}

// That withdrawal leaves a negative depth: with INEGDCHK = 2 the pass writes the
// restart state and both equation files afresh and stops with its message.
TEST_F(WetDryPassTest, NegativeDepthCrashPathWritesItsDumpsAndStops) {
  EXPECT_LT(BELV(overdrawn_cell()), 0.0f);
  const Outcome o = run_call(2);
  EXPECT_NE(o.status, 0);
  EXPECT_EQ(o.reason, " CALPUVA4: NEGATIVE DEPTH, CRASH DUMP WRITTEN");
  EXPECT_NE(o.console.find("  NEG DEPTH AT I,J ="), std::string::npos);
  for (const char* f : {"CRASHST.OUT", "EQCOEF.OUT", "EQTERM.OUT"})
    EXPECT_TRUE(dir_.exists(f)) << f;
  // One header and one row per cell in each equation file.
  EXPECT_EQ(split_lines(dir_.read("EQCOEF.OUT")).size(), static_cast<std::size_t>(LA));
  EXPECT_EQ(split_lines(dir_.read("EQTERM.OUT")).size(), static_cast<std::size_t>(LA));
}

// CALPUVA6 and CALPUVA7 report the negative depth only with INEGDCHK = 1
// and never take the crash path.
TEST_F(WetDryPassTest, LaterPassesReportNegativeDepthsWithoutStopping) {
  for (Member m : {Member(CALPUVA6), Member(CALPUVA7)})
    for (int option : {1, 2}) {
      SCOPED_TRACE(option);
      const int L = overdrawn_cell();
      INEGDCHK = option;
      const Outcome o = run_call(2, m);
      EXPECT_EQ(o.status, 0);
      EXPECT_LT(HP(L), 0.0f);
      EXPECT_EQ(o.console.find("  NEG DEPTH AT I,J =") != std::string::npos, option == 1);
      EXPECT_FALSE(dir_.exists("CRASHST.OUT"));
    }
}

// Without drying, links or LINBCG the members that count dry passes are one
// scheme: CALPUVA4, CALPUVA6 and CALPUVA7 give the same seiche bit for bit,
// and
// CALPUVA6 on four domains of the domain-partitioned conjugate gradient
// gives it to the solver tolerance.
TEST_F(WetDryPassTest, CountingMembersAgreeOnAWetSeiche) {
  auto seiche = [](Member m, int ndm) {
    SurfaceSpec spec;
    spec.map = closed_channel(40);
    build_a4(spec);
    prepare_a4(2);
    RSQTOL = 1.0e-14f;
    NDM = ndm;
    LDW = ndm > 0 ? (LA - 1) / ndm : 0;
    set_surface([](int l) { return 0.1f * std::cos(0.08f * static_cast<float>(IL(l))); });
    for (int s = 0; s < 30; ++s) earlier_step(m, 5);
    std::vector<float> out;
    for (const RArr1* f : {&HP, &UHDYE, &P})
      for (int l = 2; l <= LA; ++l) out.push_back((*f)(l));
    return out;
  };
  const std::vector<float> a4 = seiche(CALPUVA4, 1), a6 = seiche(CALPUVA6, 1),
                           a7 = seiche(CALPUVA7, 1), a6pd = seiche(CALPUVA6, 4);
  ASSERT_EQ(a4.size(), a6.size());
  const std::size_t n = a4.size() / 3;
  for (std::size_t i = 0; i < a4.size(); ++i) {
    EXPECT_EQ(a4[i], a6[i]) << i;
    EXPECT_EQ(a4[i], a7[i]) << i;
  }
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(a6pd[i] / a6[i], 1.0, 1e-6) << "HP " << i;
    EXPECT_NEAR(a6pd[2 * n + i] / G, a6[2 * n + i] / G, 1e-6) << "elevation " << i;
  }
}

// CALPUVA5 on the same withdrawal: the cell ends at depth 0 with a finite
// inverse, its surface where continuity put it, and the run goes on with
// no report or dump.
TEST_F(WetDryPassTest, PredictiveBlockingPassCutsNegativeDepthsAtZero) {
  const int L = overdrawn_cell();
  const Outcome o = run_call(2, CALPUVA5);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.console.find("NEG DEPTH"), std::string::npos);
  EXPECT_FALSE(dir_.exists("CRASHST.OUT"));
  EXPECT_EQ(HP(L), 0.0f);
  EXPECT_FLOAT_EQ(RHP(L), 1.0e12f);
  EXPECT_LT(P(L), G * BELV(L));
  for (int l = 2; l <= LA; ++l) {
    EXPECT_GE(HP(l), 0.0f);
    EXPECT_GE(HU(l), 0.0f);
    EXPECT_GE(HV(l), 0.0f);
  }
}

}  // namespace
}  // namespace tamo::testing

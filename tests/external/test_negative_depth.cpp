// Negative and zero depths after the free-surface step: reported, repaired,
// tolerated or fatal as the checks are switched.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "external/external.hpp"
#include "platform/console.hpp"
#include "platform/fformat.hpp"
#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/external.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/crash_dump.hpp"
#include "surface_fixture.hpp"

namespace tamo::testing {
namespace {

// Four cells 1 m deep; the third loses 4 m of water in one step through an
// unlimited sink, so its depth and the depths of its two faces go negative
// (its closed south and north faces stay silent).
void drain_a_cell() {
  SurfaceSpec spec;
  spec.map = closed_channel(4);
  spec.depth = 1.0f;
  spec.bed = -1.0f;
  build_basin(spec);
  set_surface([](int) { return 0.0f; });
  IGWATER = -1;  // no withdrawal limit
  const int l = LIJMAP(4, 2);
  QSUME(l) = -4.0f * CELLAREA(l) / DT;
  QSUM(l, 1) = QSUME(l);
}

// Runs one step; the stop status (0 when the step returns) and the console.
int one_step(std::string& console) { return stop_status(step_surface, console); }

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

using NegativeDepth = SurfaceTest;

struct CheckRow {
  int inegdchk, imodev2;
  bool reported, repaired, stops;
};

TEST_F(NegativeDepth, ReportRepairContinueOrStopAsSwitched) {
  const CheckRow rows[] = {
      {1, 1, true, true, false},
      {1, 0, true, false, false},
      {2, 0, true, false, true},
      {2, 2, false, false, false},
  };
  for (const CheckRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.inegdchk) + "," + std::to_string(row.imodev2));
    for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "CFLMAX.OUT", "NEGDEPDIA.OUT", "CRASHST.OUT"})
      if (dir_.exists(f)) std::filesystem::remove(dir_.file(f));
    io::open(8, "TAMOLOG.OUT");  // afresh
    drain_a_cell();
    INEGDCHK = row.inegdchk;
    IMODEV2 = row.imodev2;
    const int l = LIJMAP(4, 2);
    std::string console;
    const int status = one_step(console);
    EXPECT_EQ(status != 0, row.stops);

    // The cell and its west and east faces (the east face is the west face
    // of the next cell) are reported, six lines each, on both channels.
    const int blocks = row.reported ? 1 : 0;
    EXPECT_EQ(count(console, " NEG DEPTH AT CELL CENTER\n"), blocks);
    EXPECT_EQ(count(console, " NEG DEPTH AT WEST FACE\n"), 2 * blocks);
    EXPECT_EQ(count(console, "  NEG DEPTH AT I,J ="), 15 * blocks);
    io::flush_all();
    const std::string log = dir_.read("TAMOLOG.OUT");
    EXPECT_EQ(count(log, "  NEG DEPTH AT I,J ="), 15 * blocks);
    if (row.reported) {
      const std::size_t at = console.find(" NEG DEPTH AT CELL CENTER\n");
      ASSERT_NE(at, std::string::npos);
      const std::string line2 = console.substr(at + 26, console.find('\n', at + 26) - at - 26);
      EXPECT_EQ(line2.rfind("  NEG DEPTH AT I,J =   4   2  HP,H1P,H2P =", 0), 0u) << line2;
      EXPECT_EQ(line2.size(), 20u + 8u + 14u + 3u * 14u) << line2;
    }

    if (row.repaired) {
      EXPECT_EQ(HP(l), HDRYTH);
      EXPECT_EQ(RHP(l), 1.0f / HDRYTH);
      EXPECT_EQ(IDRYST(l), 2);
      EXPECT_FALSE(WETMASK(l));
      EXPECT_EQ(HU(l), HDRYTH);
      EXPECT_EQ(RHU(l), 1.0f / HDRYTH);
      EXPECT_LT(P(l), 0.0f) << "the potential keeps the negative depth until the next solve";
    } else if (!row.stops) {
      EXPECT_LT(HP(l), 0.0f);
      EXPECT_EQ(IDRYST(l), 0);
      EXPECT_TRUE(WETMASK(l));
    }

    if (row.stops) {
      for (const char* f : {"EQCOEF.OUT", "EQTERM.OUT", "CFLMAX.OUT", "NEGDEPDIA.OUT"})
        EXPECT_TRUE(dir_.exists(f)) << f;
      expect_crash_dump(dir_);
      const std::vector<std::string> eq = dir_.lines("EQCOEF.OUT");
      ASSERT_EQ(eq.size(), static_cast<std::size_t>(LA));  // header and one record per cell
      EXPECT_EQ(eq[0], "    1    2");
      EXPECT_EQ(eq[1].size(), 10u + 7u * 13u);
      const std::vector<std::string> nd = dir_.lines("NEGDEPDIA.OUT");
      ASSERT_EQ(nd.size(), static_cast<std::size_t>(LA - 1));
      EXPECT_EQ(nd[2].substr(0, 15), "    4    2    0");
      EXPECT_EQ(nd[2].size(), 15u + 7u * 8u);
      EXPECT_EQ(dir_.lines("CFLMAX.OUT").size(), 4u * static_cast<std::size_t>(LA - 1));
    } else {
      EXPECT_FALSE(dir_.exists("NEGDEPDIA.OUT"));
      EXPECT_FALSE(dir_.exists("CRASHST.OUT"));
    }
  }
}

// A depth of exactly zero would give an infinite reciprocal: whatever the
// check switches, the run stops with the report and the fatal files.
TEST_F(NegativeDepth, AZeroDepthStopsTheRun) {
  SurfaceSpec spec;
  spec.map = closed_channel(4);
  spec.depth = 1.0f;
  spec.bed = -1.0f;
  build_basin(spec);
  BELV(LIJMAP(3, 2)) = 0.0f;  // a cell whose bed is at the still surface
  set_surface([](int) { return 0.0f; });
  INEGDCHK = 0;
  std::string console;
  EXPECT_NE(one_step(console), 0);
  EXPECT_EQ(count(console, " ZERO OR NON-FINITE DEPTH AT CELL CENTER\n"), 1);
  EXPECT_NE(console.find("  NEG DEPTH AT I,J =   3   2  HP,H1P,H2P ="), std::string::npos);
  EXPECT_TRUE(dir_.exists("NEGDEPDIA.OUT"));
  expect_crash_dump(dir_);
}

// On a basin whose sweeps thread, zero depths of cells in blocks far apart:
// every one is reported once, in cell order, on any thread count, and the
// run stops.
TEST_F(NegativeDepth, ZeroDepthsOfAThreadedBasinAreEachReportedOnce) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    SurfaceSpec spec;
    spec.map = threading_basin();
    spec.depth = 1.0f;
    spec.bed = -1.0f;
    build_basin(spec);
    ASSERT_GT(LA - 1, 4096);
    const int first = LIJMAP(5, 3), second = LIJMAP(40, 30), third = LIJMAP(60, 65);
    for (int l : {first, second, third}) BELV(l) = 0.0f;  // beds at the still surface
    set_surface([](int) { return 0.0f; });
    INEGDCHK = 0;
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    std::string console;
    const int status = one_step(console);
    omp_set_num_threads(before);
    EXPECT_NE(status, 0);
    EXPECT_EQ(count(console, " ZERO OR NON-FINITE DEPTH AT CELL CENTER\n"), 3);
    const std::size_t a = console.find("  NEG DEPTH AT I,J =   5   3");
    const std::size_t b = console.find("  NEG DEPTH AT I,J =  40  30");
    const std::size_t c = console.find("  NEG DEPTH AT I,J =  60  65");
    ASSERT_NE(a, std::string::npos) << console;
    ASSERT_NE(c, std::string::npos) << console;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    expect_crash_dump(dir_);
  }
}

// A smallest diagonal that is not positive cannot scale the system: the
// cell is named, the system dumped, the run stopped after the crash dump,
// on a small channel and on a basin whose sweeps thread, on any thread
// count. Both faces of one cell get a depth so negative that their
// couplings outweigh its storage.
TEST_F(NegativeDepth, ANonPositiveDiagonalStopsTheRun) {
  struct Case {
    const char* name;
    bool threaded;
    int i, j, threads;
  };
  for (const Case& k : {Case{"channel", false, 3, 2, 1}, Case{"basin", true, 40, 30, 1},
                        Case{"basin", true, 40, 30, 4}}) {
    SCOPED_TRACE(std::string(k.name) + " on " + std::to_string(k.threads) + " threads");
    SurfaceSpec spec;
    spec.map = k.threaded ? threading_basin() : closed_channel(4);
    build_basin(spec);
    if (k.threaded) ASSERT_GT(LA - 1, 4096);
    set_surface([](int) { return 0.0f; });
    for (int i : {k.i, k.i + 1}) HU(LIJMAP(i, k.j)) = -1.0e6f;
    const int before = omp_get_max_threads();
    omp_set_num_threads(k.threads);
    std::string console;
    const int status = one_step(console);
    omp_set_num_threads(before);
    EXPECT_NE(status, 0);
    const std::string line = io::list_string({"NEG DIAGONAL AT  ", k.i, k.j}) + "\n";
    EXPECT_NE(console.find(line), std::string::npos) << console;
    EXPECT_TRUE(dir_.exists("EQCOEFNEGDIA.OUT"));
    EXPECT_EQ(dir_.lines("EQCOEFNEGDIA.OUT").size(), static_cast<std::size_t>(LA));
    io::flush_all();
    EXPECT_NE(dir_.read("TAMOLOG.OUT").find("NEG DIAGONAL AT "), std::string::npos);
    expect_crash_dump(dir_);
  }
}

}  // namespace
}  // namespace tamo::testing

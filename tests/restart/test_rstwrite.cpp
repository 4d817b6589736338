// The restart file and the crash dump: the records of each group with their
// counts and line wraps, the step counters stored relative to the current
// step, the end-of-run reset, the dump of a failing solve, and a failed
// write that keeps the previous file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "restart/restart.hpp"
#include "restart/restart_fixture.hpp"
#include "solvers/solver_work.hpp"
#include "state/boundaries.hpp"
#include "state/clock.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::RestartModelSpec;
using testing::ScratchDir;

struct CountCase {
  const char* what;
  RestartModelSpec spec;
  int only_class;        // 0: the case's own classes; c: RSTOUTC(c) = 1 alone
  std::size_t lines;     // lines of "RESTART.OUT"
};

TEST(RestartFile, HoldsTheRecordsOfEachGroupWithLongRecordsWrapped) {
  // Six cells. Plain: header, then per cell 2a, 2b, four layer records,
  // five interface records and, after the cells, the source record. With
  // KC = 27 every layer, interface and source record takes two lines.
  // Cohesive switch alone with no cohesive class: only the four bed records
  // per cell. Everything: 28 class records per cell, 8 constituents x 3
  // boundary cells x 2 records, one link record and a groundwater record
  // per cell.
  const std::vector<CountCase> cases = {
      {"plain", {2, 1, 0, 0, false}, 0, 1 + 6 * 12},
      {"KC = 27", {27, 1, 0, 0, false}, 0, 1 + 6 * 22},
      {"cohesive switch, NSED = 0", {2, 0, 0, 0, false}, 6, 1 + 6 * 16},
      {"every group", {2, 1, 1, 1, true}, 0, 1 + 6 * 40 + 48 + 1 + 6},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::build_restart_model(c.spec);
    if (c.only_class > 0) RSTOUTC(c.only_class) = 1;
    testing::fill_restart_fields();
    ScratchDir dir("rstcount");
    ASSERT_EQ(testing::run_restart(dir, [] { RSTWRITE(0); }).status, 0);
    const auto lines = dir.lines("RESTART.OUT");
    EXPECT_EQ(lines.size(), c.lines);
    if (c.spec.kc == 27) {
      EXPECT_EQ(lines[3].size(), 26u * 17u);  // U(2, 1..26)
      EXPECT_EQ(lines[4].size(), 17u);        // U(2, 27)
    }
  }
}

TEST(RestartFile, StoresTheHeaderDepthsAndCounterAgesInTheirColumns) {
  testing::build_restart_model();
  testing::fill_restart_fields();
  HP(2) = 1.5f;
  BELV(2) = -2.0f;
  NOUTS(1, 1, 1) = N;      // an outflow in this step: age 0
  NOUTS(1, 2, 1) = N - 12;
  ScratchDir dir("rsthead");
  ASSERT_EQ(testing::run_restart(dir, [] { RSTWRITE(0); }).status, 0);
  const auto lines = dir.lines("RESTART.OUT");
  // N = 7 steps of 3600 s after day 1.
  EXPECT_EQ(lines[0], std::string(19, ' ') + "7" + "    " + "      1.2917");
  EXPECT_EQ(lines[1].substr(0, 17), "   0.15000000E+01");
  EXPECT_EQ(lines[1].substr(68, 17), "  -0.20000000E+01");
  // Group 4 (after 39 records per cell) starts with salinity at the south
  // boundary cell.
  const std::size_t g4 = 1 + 6 * 39;
  EXPECT_EQ(lines[g4], "           0         -12");
  EXPECT_EQ(lines[g4 + 1].size(), 2u * 17u);
  EXPECT_EQ(NOUTS(1, 1, 1), N);
  EXPECT_EQ(NOUTS(1, 2, 1), N - 12);
  // The link record.
  EXPECT_EQ(lines[lines.size() - 7].substr(0, 30), "    1    1    3    2    1    1");
}

TEST(RestartFile, EndOfRunResetLeavesALevelSurfaceAtRestInFileAndState) {
  testing::build_restart_model();
  testing::fill_restart_fields();
  IRSTOUT = -11;
  SAL(3, 1) = -0.5f;
  ScratchDir dir("rstreset");
  ASSERT_EQ(testing::run_restart(dir, [] { RSTWRITE(0); }).status, 0);
  for (int L = 1; L <= LC; ++L) {
    EXPECT_FLOAT_EQ(HP(L), -BELV(L));
    EXPECT_FLOAT_EQ(HPWQ1(L), -BELV(L));
    EXPECT_EQ(UHDYE(L), 0.0f);
    for (int K = 0; K <= KC; ++K) {
      EXPECT_EQ(QQ1(L, K), QQMIN);
      EXPECT_EQ(QQLEN(L, K), QQLMIN);
      EXPECT_EQ(TURBLEN(L, K), TLENMIN);
    }
    for (int K = 1; K <= KC; ++K) {
      EXPECT_EQ(V1(L, K), 0.0f);
      EXPECT_GE(SAL(L, K), 0.0f);
    }
  }
  const auto lines = dir.lines("RESTART.OUT");
  EXPECT_EQ(lines[1], "   0.20000000E+01   0.20000000E+01   0.20000000E+01   0.20000000E+01"
                      "  -0.20000000E+01");
  EXPECT_EQ(lines[2], std::string(3, ' ') + "0.00000000E+00   0.00000000E+00   0.00000000E+00"
                      "   0.00000000E+00");
}

TEST(CrashDump, SolverCapFailureLeavesTheFailingStateInCrashst) {
  testing::build_restart_model();
  testing::fill_restart_fields();
  IRSTOUT = -11;  // the end-of-run reset does not touch a dump
  HP(2) = 1.5f;
  ScratchDir dir("rstcrash");
  const auto r = testing::run_restart(dir, [] { solver_detail::fail_with_crash_dump(false); });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("MAXIMUM ITERATIONS EXCEEDED"), std::string::npos);
  ASSERT_TRUE(dir.exists("CRASHST.OUT"));
  EXPECT_FALSE(dir.exists("RESTART.OUT"));
  EXPECT_EQ(dir.lines("CRASHST.OUT")[1].substr(0, 17), "   0.15000000E+01");
  EXPECT_EQ(HP(2), 1.5f);
}

struct BlockCase {
  const char* what;
  int mode;
  const char* blocked;   // name made unwritable
  bool as_full_device;   // a link to a device that refuses every write; else a directory
  int status;
  bool main_file_new;    // the restart file or dump was replaced
};

TEST(RestartFile, FailedWriteNamesTheFileAndKeepsThePreviousOne) {
  const std::vector<BlockCase> cases = {
      {"restart file, device full", 0, "RESTART.OUT.TMP", true, 1, false},
      {"restart file, cannot open", 0, "RESTART.OUT.TMP", false, 1, false},
      {"crash dump, device full", 1, "CRASHST.OUT.TMP", true, 0, false},
      {"side file of a restart", 0, "SALT_RST.OUT", false, 1, true},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::build_restart_model();
    testing::fill_restart_fields();
    ScratchDir dir("rstblock");
    const std::string target = c.mode == 1 ? "CRASHST.OUT" : "RESTART.OUT";
    dir.write(target, "PREVIOUS\n");
    if (c.as_full_device)
      std::filesystem::create_symlink("/dev/full", dir.file(c.blocked));
    else
      std::filesystem::create_directory(dir.file(c.blocked));
    static int mode;
    mode = c.mode;
    const auto r = testing::run_restart(dir, [] { RSTWRITE(mode); });
    EXPECT_EQ(r.status, c.status);
    const std::string blocked_name =
        std::string(c.blocked).ends_with(".TMP") ? target : std::string(c.blocked);
    EXPECT_NE(r.console.find("  WRITE ERROR ON FILE " + blocked_name), std::string::npos);
    EXPECT_EQ(dir.read(target) != "PREVIOUS\n", c.main_file_new);
    if (c.as_full_device) EXPECT_FALSE(std::filesystem::is_symlink(dir.file(c.blocked)));
  }
}

}  // namespace
}  // namespace tamo

// Failed solves: the iteration cap and a residual that stops being finite
// end the run with the solver's report, its equation dump in the run log
// and a non-zero exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/stop.hpp"
#include "platform/units.hpp"
#include "solvers/basin_fixture.hpp"
#include "solvers/solvers.hpp"
#include "state/controls.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Basin;
using testing::BasinLayout;
using testing::ScratchDir;
using testing::split_lines;

// Each test makes a solve fail on purpose, by a tolerance out of reach or a NaN in the system, and
// checks what the run leaves behind. run_failing starts run_solver in a scratch directory; that
// opens the run log on unit 8, calls the solver and lets the RunStop pass on, which run_in_dir
// turns into an exit status. Console text and log lines come back in an Outcome, while ITER, RSQ
// and the fields are read from the globals afterwards. The solvers differ in what they dump and in
// whether they close the log, so those checks vary by solver.
constexpr const char* kCap = "  MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION";
// Follows the cap line and does not replace it: a NaN failure prints both, even when the cap was
// not reached.
constexpr const char* kNotFinite = "  RESIDUAL OF THE EXTERNAL SOLUTION IS NOT A FINITE NUMBER";

BasinLayout small_basin() {
  BasinLayout s;
  // Fifteen grid places less two of land leave 13 water cells, numbered 2 to 14, with the closed
  // cell LC as 15. A dump of all cells thus has 15 lines, one of the water cells 13.
  s.map = {"#....", ".....", "....#"};
  s.kx = 3.0f;
  s.ky = 2.0f;
  s.storage = 0.1f;
  return s;
}

// The name is relative, so this has to run inside run_in_dir for the log to land in the scratch
// directory.
void open_run_log() { ASSERT_EQ(io::open(8, "TAMOLOG.OUT"), io::IoStatus::Ok); }

// run_in_dir is handed a function without arguments, so the solver to run and the finding about
// the log travel through these two variables.
bool log_open_at_stop = false;
void (*solver_under_test)() = nullptr;

// Runs the solver with the run log open; notes whether the log was still
// open when the run stopped.
void run_solver() {
  open_run_log();
  try {
    solver_under_test();
  } catch (const RunStop&) {
    // Looked up while the stop is still passing through, before the code further out can close the
    // unit.
    log_open_at_stop = io::is_open(8);
    // Rethrown so that the stop still reaches run_in_dir and becomes the exit status.
    throw;
  }
}

struct Outcome {
  int status;
  std::string console;
  std::vector<std::string> log;
};

Outcome run_failing(const ScratchDir& dir, void (*solve)()) {
  solver_under_test = solve;
  // Clears the finding of an earlier run. It also stays false if the solver returns normally, so a
  // check that the log was closed means something only together with the check of the status.
  log_open_at_stop = false;
  ::testing::internal::CaptureStdout();
  const int status = testing::run_in_dir(dir, run_solver);
  Outcome o{status, ::testing::internal::GetCapturedStdout(), {}};
  // With no log file the list stays empty.
  if (dir.exists("TAMOLOG.OUT")) o.log = dir.lines("TAMOLOG.OUT");
  return o;
}

TEST(SolverFailure, CongradAtTheCapDumpsTheSystemClosesTheLogAndStops) {
  ScratchDir dir("cgcap");
  Basin b(small_basin());
  // Far below what two iterations in single precision can reach, so the cap is certain to end the
  // solve.
  RSQTOL = 1e-20f;
  MAXITER = 2;
  const Outcome o = run_failing(dir, [] { CONGRAD(3); });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(split_lines(o.console), std::vector<std::string>{kCap});
  EXPECT_FALSE(log_open_at_stop);
  EXPECT_EQ(ITER, 2);
  EXPECT_GT(RSQ, RSQTOL);
  // One line per cell 1..LC: IL, JL in I5, eleven values in E13.4.
  ASSERT_EQ(static_cast<int>(o.log.size()), LC);
  EXPECT_EQ(o.log[0],
            "    0    0   0.0000E+00   0.0000E+00   0.1000E+01   0.0000E+00   0.0000E+00"
            "   0.1000E+01   0.0000E+00   0.0000E+00   0.0000E+00   0.0000E+00   0.0000E+00");
  for (const std::string& line : o.log) EXPECT_EQ(line.size(), 10u + 11u * 13u);
  // A water cell: its grid position, a negative coefficient, and its row sum.
  const int L = b.cell(2, 2);
  const std::string& row = o.log[L - 1];
  EXPECT_EQ(row.substr(0, 10), "    2    2");
  // The coefficients to the neighbours are negative, and the sign fills the third character of the
  // 13 wide field.
  EXPECT_EQ(row.substr(10, 3), "  -");
  const double sum = CGCC(L) + CGCE(L) + CGCN(L) + CGCS(L) + CGCW(L);
  // Values start at column 10 and are 13 wide, so 5 * 13 skips to the sixth, the row sum, and 10 *
  // 13 below to the eleventh, the surface.
  EXPECT_NEAR(std::stod(row.substr(10 + 5 * 13, 13)), sum, 1e-4 * std::fabs(sum) + 1e-5);
  EXPECT_NEAR(std::stod(row.substr(10 + 10 * 13, 13)), P(L), 1e-4 * std::fabs(P(L)) + 1e-5);
}

// A coast as the model assembles it (every coupling to the closed cell LC
// a -0): the listing of a failed solve shows the closed cell's own
// couplings, +0, not those the solve lent it from its coast.
TEST(SolverFailure, TheListingShowsTheClosedCellsOwnCouplings) {
  ScratchDir dir("cgcapcoast");
  Basin b(small_basin());
  for (int L = 2; L <= LA; ++L)
    if (LNCELL(L) == LC) CGCN(L) = -0.0f;
  CGCE(LA) = -0.0f;
  // Positive zeros, unlike the -0 its neighbours hold towards it, so a borrowed coupling left in
  // place would show by its sign.
  CGCS(LC) = CGCW(LC) = 0.0f;
  RSQTOL = 1e-20f;
  MAXITER = 2;
  const Outcome o = run_failing(dir, [] { CONGRAD(3); });
  EXPECT_EQ(o.status, 1);
  ASSERT_EQ(static_cast<int>(o.log.size()), LC);
  // The first two values of the closed cell's line; a -0 would be printed with a minus sign.
  EXPECT_EQ(o.log[LC - 1].substr(10, 26), "   0.0000E+00   0.0000E+00");
  // The sign bit has to be tested, because -0 and +0 compare equal.
  EXPECT_FALSE(std::signbit(CGCS(LC)));
  EXPECT_FALSE(std::signbit(CGCW(LC)));
}

TEST(SolverFailure, NotANumberInTheSystemFailsAtOnceWithItsOwnLine) {
  ScratchDir dir("cgnan");
  Basin b(small_basin());
  RSQTOL = 1e-6f;
  MAXITER = 100;
  // One bad value in the right side is enough, since it enters the residual sum. The tolerance and
  // cap are ordinary here, so only the NaN can end the run at iteration 1.
  CGFP(4) = std::numeric_limits<float>::quiet_NaN();
  const Outcome o = run_failing(dir, [] { CONGRAD(3); });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(split_lines(o.console), (std::vector<std::string>{kCap, kNotFinite}));
  EXPECT_EQ(ITER, 1);
  EXPECT_TRUE(std::isnan(RSQ));
  EXPECT_EQ(static_cast<int>(o.log.size()), LC);
}

TEST(SolverFailure, CapOfZeroEndsTheRunAtTheFirstUnconvergedIteration) {
  ScratchDir dir("cgzero");
  Basin b(small_basin());
  RSQTOL = 1e-20f;
  MAXITER = 0;
  const Outcome o = run_failing(dir, [] { CONGRAD(3); });
  EXPECT_EQ(o.status, 1);
  // The cap is tested after an iteration has been done, so a cap of 0 still reports 1.
  EXPECT_EQ(ITER, 1);
}

TEST(SolverFailure, CongradParReportsFromTheCallingThreadAsCongradDoes) {
  Basin b(small_basin());
  for (bool nan : {false, true}) {
    // Each pass has its own directory, so the line count below cannot include the dump of the pass
    // before.
    ScratchDir dir("parcap");
    // Restores the starting system, since the first pass has left its unfinished surface behind.
    b.load_unscaled();
    RSQTOL = nan ? 1e-6f : 1e-20f;
    MAXITER = nan ? 100 : 3;
    // Placed in the diagonal here, not in the right side as in the CONGRAD test.
    if (nan) CGCC(5) = std::numeric_limits<float>::quiet_NaN();
    NTHRQ = 3;
    NDM = 4;
    const Outcome o = run_failing(dir, [] { CONGRAD_PAR(3); });
    EXPECT_EQ(o.status, 1);
    if (nan) {
      EXPECT_EQ(split_lines(o.console), (std::vector<std::string>{kCap, kNotFinite}));
      EXPECT_EQ(ITER, 1);
    } else {
      EXPECT_EQ(split_lines(o.console), std::vector<std::string>{kCap});
      EXPECT_EQ(ITER, 3);
      EXPECT_GT(RSQ, RSQTOL);
    }
    EXPECT_FALSE(log_open_at_stop);
    ASSERT_EQ(static_cast<int>(o.log.size()), LC);
    // Ten characters of grid position and eleven values of 13 make 153, the same line as CONGRAD
    // writes.
    for (const std::string& line : o.log) EXPECT_EQ(line.size(), 153u);
  }
}

// Above the parallel cell count CONGRAD iterates on several threads and
// reports a failure from the calling thread with the same lines and dump.
TEST(SolverFailure, CongradOnAWideGridReportsAsOnANarrowOne) {
  BasinLayout s;
  s.map = testing::rectangle(70, 62);
  s.storage = 0.01f;
  Basin b(s);
  // Guards the purpose of the test: if the threshold were raised above this grid's 4340 places,
  // the solve would no longer take the threaded path and the test would say so.
  ASSERT_GT(LA - 1, NPARCELLS);
  for (bool nan : {false, true}) {
    ScratchDir dir("widecap");
    b.load_unscaled();
    RSQTOL = nan ? 1e-6f : 1e-20f;
    MAXITER = nan ? 100 : 3;
    // A cell well inside the numbering, so the NaN is not in the first cells swept.
    if (nan) CGFP(3000) = std::numeric_limits<float>::quiet_NaN();
    const Outcome o = run_failing(dir, [] { CONGRAD(3); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(split_lines(o.console), nan ? (std::vector<std::string>{kCap, kNotFinite})
                                          : std::vector<std::string>{kCap});
    EXPECT_EQ(ITER, nan ? 1 : 3);
    EXPECT_FALSE(log_open_at_stop);
    EXPECT_EQ(static_cast<int>(o.log.size()), LC);
  }
}

TEST(SolverFailure, CongradchDumpsTheWaterCellsAndLeavesTheLogOpen) {
  ScratchDir dir("chcap");
  BasinLayout s = small_basin();
  s.links = {{1, 1, 4, 3, 1, 0.3f}};
  Basin b(s);
  RSQTOL = 1e-20f;
  MAXITER = 2;
  const Outcome o = run_failing(dir, [] { CONGRADCH(3); });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(split_lines(o.console), std::vector<std::string>{kCap});
  // Unlike CONGRAD, this solver stops with the log still open.
  EXPECT_TRUE(log_open_at_stop);
  // Only cells 2..LA are listed, without the two dummy cells at the ends that CONGRAD includes.
  ASSERT_EQ(static_cast<int>(o.log.size()), LA - 1);
  for (const std::string& line : o.log) EXPECT_EQ(line.size(), 12u + 6u * 13u);
  // The grid position takes two fields of six characters here, against five in the dump of
  // CONGRAD.
  EXPECT_EQ(o.log[0].substr(0, 12), "     1     1");
}

TEST(SolverFailure, Relax2tReportsOnConsoleAndLogThenDumps) {
  ScratchDir dir("relaxcap");
  Basin b(small_basin());
  RSQTOL = 1e-12f;
  RP = 0.5f;
  MAXITER = 3;
  const Outcome o = run_failing(dir, [] { RELAX2T(); });
  EXPECT_EQ(o.status, 1);
  const auto con = split_lines(o.console);
  ASSERT_EQ(con.size(), 2u);
  EXPECT_EQ(con[0], " MAX ITERATIONS EXCEEDED IN EXTERNAL SOLUTION, relax2t");
  EXPECT_EQ(con[1].substr(0, 7), " RSQ = ");
  // The label of 7 characters is followed by a number 14 wide.
  EXPECT_EQ(con[1].size(), 7u + 14u);
  EXPECT_TRUE(log_open_at_stop);
  // The two message lines come first, then one line for each of the 13 water cells, 15 in all.
  ASSERT_EQ(static_cast<int>(o.log.size()), 2 + LA - 1);
  EXPECT_EQ(o.log[0], con[0]);
  EXPECT_EQ(o.log[1], con[1]);
  // These lines begin with the cell number instead of a grid position, and the first water cell is
  // 2.
  EXPECT_EQ(o.log[2].substr(0, 6), "     2");
  for (std::size_t k = 2; k < o.log.size(); ++k) EXPECT_EQ(o.log[k].size(), 6u + 7u * 13u);
  EXPECT_EQ(ITER, 3);
}

TEST(SolverFailure, SolversWithoutDumpStopWithTheirLine) {
  struct Case {
    const char* name;
    void (*solve)();
    const char* line;
  };
  const Case cases[] = {
      {"CONGRADPD", [] { NDM = 2; LDW = (LA - 1) / 2; CONGRADPD(3); }, kCap},
      {"CONGRADC0", [] { CONGRADC0(); }, " MAXIMUM ITERATIONS EXCEEDED IN EXTERNAL SOLUTION"},
      {"RELAXRB", [] { RELAXRB(3); }, kCap},
      {"RELAXRBV", [] { RELAXRBV(3); }, kCap},
      {"CONGRADRB", [] { CONGRADRB(3); }, kCap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("plaincap");
    Basin b(small_basin());
    // Every case gets the scaled and the colour system, though only the last three need the
    // colours; the others simply solve the scaled system.
    b.load_scaled();
    b.load_colour_system();
    RSQTOL = 1e-30f;
    RP = 1.0f;
    MAXITER = 2;
    const Outcome o = run_failing(dir, c.solve);
    EXPECT_EQ(o.status, 1);
    const std::vector<std::string> expected =
        *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
    EXPECT_EQ(split_lines(o.console), expected);
    // The log was opened but nothing was written to it: these solvers report on the console alone.
    EXPECT_TRUE(o.log.empty());
    EXPECT_EQ(ITER, 2);
  }
}

}  // namespace
}  // namespace tamo

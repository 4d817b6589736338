// The example estuary run by the real executable for three tidal cycles (the
// least its harmonic analysis accepts): the
// two-level driver either stops at its entry naming the first routine it
// selects that is not built yet, or runs to its last step and ends with the
// Courant maxima, the time lines and the timing report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch.hpp"

namespace tamo {
namespace {

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST(ExampleRun, ThreeTidalCyclesRunToTheirEndOrStopAtTheFirstStub) {
  testing::ScratchDir dir("estuary_run");
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  // Three reference periods of 744 steps instead of four.
  std::string deck = dir.read("TAMO.INP");
  const std::string clock = "\n4 744 0 1 0 8 0 1 744 1 0\n";
  const auto at = deck.find(clock);
  ASSERT_NE(at, std::string::npos);
  deck.replace(at, clock.size(), "\n3 744 0 1 0 8 0 1 744 1 0\n");
  dir.write("TAMO.INP", deck);

  // Two threads: the suite runs many tests at once.
  const testing::RunResult run = testing::run_tamo(dir, 900, 2);
  if (run.status == 1 && has(run.out, ": THIS PART OF THE MODEL IS NOT BUILT YET")) {
    // Stopped before the first pass: no end-of-run file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "CFLMAX.OUT"));
    return;
  }
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // 300 water cells, four lines each.
  EXPECT_EQ(dir.lines("CFLMAX.OUT").size(), 1200u);
  // Time lines at N = 0, 744, 1488 and 2232, and the one of the timing report.
  // The time lines come first, then the timing report; the run's end
  // writes the last time line once more.
  std::vector<std::string> times;
  for (const std::string& l : dir.lines("TIME.LOG"))
    if (l.rfind(" N =", 0) == 0) times.push_back(l);
  ASSERT_EQ(times.size(), 5u);
  EXPECT_EQ(times[1].substr(0, 14), " N =       744");
  EXPECT_EQ(times[3].substr(0, 14), " N =      2232");
  const std::string listing = dir.read("TAMO.OUT");
  // The timing report goes to the console and the run log.
  EXPECT_TRUE(has(run.out, " TIMING INFORMATION IN SECONDS"));
  EXPECT_TRUE(has(dir.read("TAMOLOG.OUT"), " TIMING INFORMATION IN SECONDS"));
  EXPECT_TRUE(has(listing, " RESULTS OF RELAX SOLUTION"));
}

// Card 5 item 10 puts part (1) or all (2) of the bottom stress into the
// surface solve. Through slack water the bottom layer of a face flows
// against its depth mean; its share of the drag must not turn into a
// negative friction factor. One tidal cycle of the example (without its
// harmonic analysis, which needs more) runs to its end with either weight
// on two time levels, and on three time levels with its own correction
// period of 8 steps.
TEST(ExampleRun, ImplicitBottomStressRunsThroughSlackWater) {
  const struct {
    const char* what;
    const char* modes;    // card 1
    const char* options;  // card 5
  } cases[] = {
      {"two levels, weight 0.55", "0 0 0 1 0 0 0 1 0", "0 0 0 0 0 1 0 0 0 1 0 0"},
      {"two levels, weight 1", "0 0 0 1 0 0 0 1 0", "0 0 0 0 0 1 0 0 0 2 0 0"},
      {"three levels, weight 1", "0 0 0 0 0 0 0 1 0", "0 0 0 0 0 1 0 0 0 2 0 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir("estuary_implicit_drag");
    dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
    std::string deck = dir.read("TAMO.INP");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\n0 0 0 1 0 0 0 1 0\n", c.modes},
                                   {"\n0 0 0 0 0 1 0 0 0 0 0 0\n", c.options},
                                   {"\n4 744 0 1 0 8 0 1 744 1 0\n", "1 744 0 1 0 8 0 1 744 1 0"},
                                   {"\n1 3 2 0 0\n", "0 3 2 0 0"}}) {
      const auto at = deck.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      deck.replace(at, from.size(), "\n" + to + "\n");
    }
    dir.write("TAMO.INP", deck);
    const testing::RunResult run = testing::run_tamo(dir, 900, 2);
    if (run.status == 1 && has(run.out, ": THIS PART OF THE MODEL IS NOT BUILT YET")) continue;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(has(dir.read("TIME.LOG"), " N =       744"));
  }
}

}  // namespace
}  // namespace tamo

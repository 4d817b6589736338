// Whole three-level runs of the executable: a closed basin seiche whose
// volume books close at round-off with and without correction passes, and
// an open channel driven by a tide whose even-step and odd-step books
// close. Until the three-level momentum and free-surface members are
// built, such a run stops at its entry naming the first of them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/balance_fixture.hpp"
#include "platform/stop.hpp"
#include "support/basin_deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// The first three-level member of a plain run that is still a stub, or ""
// (with the turbulence transport of a layered run when layered).
std::string missing_member(bool layered = false) {
  for (const char* m : {"CALEXP", "CALPUV", "CALQQ1"})
    if ((layered || std::string(m) != "CALQQ1") && is_not_built(m)) return m;
  return "";
}

// The error relative to the ending volume of every block of a balance file.
std::vector<float> volume_errors(const ScratchDir& dir, const std::string& name) {
  std::vector<float> out;
  const auto f = dir.lines(name);
  for (std::size_t b : balance_test::block_starts(f)) out.push_back(balance_test::block_value(f, b, " R VOL/END ER", 0));
  return out;
}

// A closed basin of 8 x 2 cells, one layer, 2 m deep, its surface tilted
// 5 cm along the basin: a seiche over 48 steps of 10 s with the balance
// and the budget on and a period of 12 steps.
void seiche(const ScratchDir& dir, int ncorper) {
  testing::Deck d = testing::common_deck(8, 2, 1, 48, 10.0, 12, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(1, "0 0 0 0 0 0 1 1 0")
      .card_number(7, testing::values(1, 48, 0, 0, 1, ncorper, 0, 0, 12, 1, 0))
      .card_number(22, "0 0 0 0 0 0 0 0 0 0 0 0 1");
  d.write(dir);
  testing::write_cells(
      dir, 8, 2, 1, [](int, int) { return -2.0; }, [](int i, int) { return 0.05 * std::cos(M_PI * (i - 1.5) / 8.0); },
      [](int, int, double) { return 30.0; });
}

TEST(ThreeLevelRuns, ClosedBasinSeicheKeepsItsVolume) {
  const std::string missing = missing_member();
  for (int ncorper : {0, 5}) {
    SCOPED_TRACE("NCORPER " + std::to_string(ncorper));
    ScratchDir dir("hdmt_seiche");
    seiche(dir, ncorper);
    const testing::RunResult run = testing::run_tamo(dir);
    if (!missing.empty()) {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.out.find(" " + missing + ": THIS PART OF THE MODEL IS NOT BUILT YET"), std::string::npos)
          << run.out;
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<float> errors = volume_errors(dir, "BAL.OUT");
    ASSERT_EQ(errors.size(), 4u);
    for (float e : errors) EXPECT_LT(std::fabs(e), 1e-6f);
    const auto budget = dir.lines("BUDGET2.OUT");
    ASSERT_EQ(budget.size(), 14u + 4u);
    for (std::size_t i = 14; i < budget.size(); ++i) {
      const float end = std::stof(budget[i].substr(74, 16)), err = std::stof(budget[i].substr(90, 16));
      EXPECT_LT(std::fabs(err / end), 1e-6f) << budget[i];
    }
  }
}

// The tidal channel of the balance runs (elevation and concentration
// boundary cells the same, a river at its head, one salinity everywhere)
// under three time levels: the even-step and odd-step books keep the water
// at round-off in every period.
TEST(ThreeLevelRuns, TidalChannelBooksCloseInEveryParity) {
  const std::string missing = missing_member(true);
  ScratchDir dir("hdmt_channel");
  testing::ChannelCase c{2, 30, 30, 30, 1};
  c.three_level = true;
  testing::write_channel(dir, c);
  const testing::RunResult run = testing::run_tamo(dir, 600, 1);
  if (!missing.empty()) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" " + missing + ": THIS PART OF THE MODEL IS NOT BUILT YET"), std::string::npos)
        << run.out;
    return;
  }
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The parity books weigh each of their leapfrog steps by its 2 DT and
  // close at round-off; the main book weighs each by one DT, so its volume
  // error is that of the step weighting, a few 1e-4 here.
  for (const char* name : {"BAL.OUT", "BALE.OUT", "BALO.OUT"}) {
    SCOPED_TRACE(name);
    const std::vector<float> errors = volume_errors(dir, name);
    EXPECT_EQ(errors.size(), 20u);
    for (float e : errors) EXPECT_LT(std::fabs(e), std::string(name) == "BAL.OUT" ? 5e-3f : 1e-6f);
  }
}

// The example estuary (three layers, the turbulence closure, a radiating
// mouth, a river from a flow series) under three time levels, with a
// correction pass every second step, runs to its end. (With its own
// correction period of 8 steps the explicit bottom stress, taken at the
// middle level of each leapfrog pass, feeds the leapfrog's computational
// mode in the shallow head at low water, until the surface equation of a
// head cell loses its diagonal near step 500; the implicit bottom stress of
// card 5 item 10 runs that period to the end, see test_example_run.cpp.)
TEST(ThreeLevelRuns, ExampleEstuaryRunsToItsEnd) {
  const std::string missing = missing_member(true);
  ScratchDir dir("hdmt_estuary");
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  std::string deck = dir.read("TAMO.INP");
  const std::string two_level = "\n0 0 0 1 0 0 0 1 0\n";
  const auto at = deck.find(two_level);
  ASSERT_NE(at, std::string::npos);
  deck.replace(at, two_level.size(), "\n0 0 0 0 0 0 0 1 0\n");  // card 1: three time levels
  const std::string period = "\n4 744 0 1 0 8 0 1 744 1 0\n";
  const auto p = deck.find(period);
  ASSERT_NE(p, std::string::npos);
  deck.replace(p, period.size(), "\n4 744 0 1 0 2 0 1 744 1 0\n");  // card 7: NCORPER = 2
  dir.write("TAMO.INP", deck);
  const testing::RunResult run = testing::run_tamo(dir, 900, 2);
  if (!missing.empty()) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(" " + missing + ": THIS PART OF THE MODEL IS NOT BUILT YET"), std::string::npos)
        << run.out;
    return;
  }
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(dir.exists("CFLMAX.OUT"));
  EXPECT_NE(dir.read("TIME.LOG").find(" N =      2976"), std::string::npos);
}

}  // namespace
}  // namespace tamo

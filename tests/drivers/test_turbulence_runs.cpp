// Whole runs of the executable with the turbulence closures on: a closed
// basin of 4 x 3 cells of 100 m in three layers over a flat bed 4 m deep,
// its salinity falling from 30 at the bed layer to 26 at the top one (level
// stratification, so no horizontal pressure gradient anywhere), run by the
// two-level driver for 8 steps of 10 s. The water stays at rest: the mean
// surface is 0 m and the mean velocity 0 in every cell, for either closure.
// A deck of closure 2 with a floor of QQ that is not positive stops at the
// reader with the closure-constant message. The two-level driver tells the
// closure-2 transport that its passes are two-level ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/driver_fixture.hpp"
#include "drivers/members.hpp"
#include "output/basin.hpp"
#include "state/controls.hpp"
#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;
using testing::values;

// Card 13 of a typical deck: von Karman 0.4, B1 16.6, B2 10.1, E1 1.8, E3
// 1.8, E2 1.33, the limit constant 0.0233 and the floors of QQ, QQLEN and
// the length scale.
std::string closure_constants(const char* qqmin) {
  return values("0.4", "16.6", "10.1", "1.8", "1.", "1.8", "1.33", "0.25", "0.0233", qqmin, "1E-12", "1E-4");
}

Deck stratified_lake(int iturbopt, int classopt, const char* qqmin = "1E-8") {
  Deck d = testing::common_deck(4, 3, 3, 8, 10.0, 4, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(5, values(0, 0, 0, 0, 0, iturbopt, 0, 0, 0, 0, 0, 0))
      .card_number(121, values(classopt, 0, 0, 0, 0, 0, 0, 0, "0."))
      .card_number(13, closure_constants(qqmin))
      .card_number(72, "0 0 1 0")
      .card_number(73, "0 0 1 1");
  return d;
}

void write_lake(const ScratchDir& dir) {
  testing::write_cells(
      dir, 4, 3, 3, [](int, int) { return -4.0; }, [](int, int) { return 0.0; },
      [](int, int, double z) { return 30.0 - 4.0 * z; });
}

TEST(TurbulenceRuns, AStratifiedLakeStaysAtRestUnderEitherClosure) {
  struct Case {
    int iturbopt, classopt;
  };
  for (const Case c : {Case{2, 1}, Case{2, 2}, Case{2, 0}, Case{1, 1}}) {
    SCOPED_TRACE("ITURBOPT " + std::to_string(c.iturbopt) + ", CLASSOPT " + std::to_string(c.classopt));
    ScratchDir dir("turbulence-run-" + std::to_string(c.iturbopt) + std::to_string(c.classopt));
    stratified_lake(c.iturbopt, c.classopt).write(dir);
    write_lake(dir);
    const testing::RunResult run = testing::run_tamo(dir, 120);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Cell records of the two averaging periods: lines 4..15 and 17..28.
    const auto surface = dir.lines("RSURFCN.OUT"), mmt = dir.lines("MVELVCH.OUT");
    ASSERT_GE(surface.size(), 29u);
    ASSERT_GE(mmt.size(), 29u);
    for (std::size_t i : {4u, 9u, 15u, 17u, 22u, 28u}) {
      const auto e = testing::numbers(surface[i]), v = testing::numbers(mmt[i]);
      ASSERT_EQ(e.size(), 5u) << surface[i];
      EXPECT_NEAR(e[4], 0.0, 1e-4) << surface[i];
      ASSERT_EQ(v.size(), 6u) << mmt[i];
      for (std::size_t j = 2; j < 6; ++j) EXPECT_NEAR(v[j], 0.0, 1e-4) << mmt[i];
    }
  }
}

TEST(TurbulenceRuns, ClosureTwoNeedsAPositiveFloorOfQQ) {
  ScratchDir dir("turbulence-run-floor");
  stratified_lake(2, 1, "0.").write(dir);
  write_lake(dir);
  const testing::RunResult run = testing::run_tamo(dir, 120);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find(" CARD 13 ITEM 10 OF TAMO.INP MUST BE POSITIVE FOR THE TURBULENCE CLOSURE, QQMIN =  0.0000E+00"),
            std::string::npos)
      << run.out << run.err;
}

TEST(TurbulenceRuns, TheTwoLevelDriverRunsClosureTwoAsATwoLevelPass) {
  ScratchDir dir("turbulence-driver");
  testing::set_basin_at_rest({"...", "...", "..."}, 2, 3, 3);
  testing::install_member_doubles();
  ITURBOPT = 2;
  static std::vector<std::pair<int, int>> args;
  args.clear();
  members().CALQQ2 = [](int istl, int flag) { args.emplace_back(istl, flag); };
  const int status = testing::run_driver(dir);
  const std::vector<int> avb2 = testing::steps_of("CALAVB2");
  reset_members();
  ASSERT_EQ(status, 0);
  EXPECT_EQ(avb2, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(args, (std::vector<std::pair<int, int>>(3, {2, 1})));
}

}  // namespace
}  // namespace tamo

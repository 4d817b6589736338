// The volume and salt budget of whole runs of the channel network: the tidal
// network of the driver runs, its main channel open to a tide at the mouth
// and a river of 5 m3/s entering at the head of its branch, keeps both
// books closed in every budget period of 10 steps: the water and the salt
// the sections hold at the end of a period are those at its start, less
// what left through the mouth, plus what the river brought.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/channel_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// One record line of "BUDGET2.OUT" or "BUDGET3.OUT": the last step of the
// period, then the beginning amount, what came in, what went out, the
// expected end, the end and the error.
struct BudgetLine {
  int n = 0;
  double beg = 0, in = 0, out = 0, bmo = 0, end = 0, err = 0;
};

// The record lines after the 14 header lines, each value in 2X,E14.6 after
// the step number in 1X,I9.
std::vector<BudgetLine> budget_lines(const ScratchDir& dir, const char* name) {
  std::vector<BudgetLine> v;
  const std::vector<std::string> lines = dir.lines(name);
  for (std::size_t i = 14; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    if (s.size() < 10 + 6 * 16) continue;
    auto at = [&](int k) { return std::strtod(s.substr(10 + 16 * k, 16).c_str(), nullptr); };
    v.push_back({std::atoi(s.substr(0, 10).c_str()), at(0), at(1), at(2), at(3), at(4), at(5)});
  }
  return v;
}

// A budget period of 10 steps over 200, and one of a single step, which
// opens and reports in every step, over 30.
TEST(ChannelNetworkBudget, TidalNetworkWithARiverClosesItsVolumeAndSaltBooksInEveryPeriod) {
  const struct {
    int period, steps;
  } cases[] = {{10, 200}, {1, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE("NLOGPER " + std::to_string(c.period));
    ScratchDir dir("network_budget");
    testing::write_channel_network(dir, c.steps, false, [&](testing::Deck& d) {
      d.card_number(7, testing::values(1, c.steps, 0, 0, 1, 4, 0, 0, c.period, 1, 0))
          .card_number(22, "0 0 0 0 0 0 0 0 0 0 0 0 1");
    });
    const testing::RunResult r = testing::run_tamo(dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("NOT BUILT"), std::string::npos) << r.out;
    ASSERT_TRUE(dir.exists("BUDGET.OUT"));
    char over[64];
    std::snprintf(over, sizeof over, "      MASS BALANCE OVER %5d TIME STEPS", c.period);
    EXPECT_EQ(dir.lines("BUDGET2.OUT").at(2), over);

    const std::vector<BudgetLine> vol = budget_lines(dir, "BUDGET2.OUT"), salt = budget_lines(dir, "BUDGET3.OUT");
    const std::size_t periods = c.steps / c.period;
    ASSERT_EQ(vol.size(), periods);
    ASSERT_EQ(salt.size(), periods);
    bool ebb = false, flood = false;
    for (std::size_t p = 0; p < periods; ++p) {
      SCOPED_TRACE("period " + std::to_string(p + 1));
      const BudgetLine &v = vol[p], &s = salt[p];
      EXPECT_EQ(v.n, c.period * static_cast<int>(p + 1));
      EXPECT_EQ(s.n, v.n);
      // The 13 sections inside the mouth, 100 m long, about 40 m2 each.
      EXPECT_GT(v.beg, 3.0e4);
      EXPECT_LT(v.beg, 8.0e4);
      // The river of 5 m3/s over the period's steps of 10 s; it brings no
      // salt.
      EXPECT_NEAR(v.in, 50.0 * c.period, 1e-4 * c.period);
      EXPECT_EQ(s.in, 0.0);
      // The volume closes at round-off of the single-precision sections.
      EXPECT_LT(std::fabs(v.err), 1e-6 * v.end) << v.beg << " " << v.out << " " << v.end;
      // So does the salt: the mouth's face carries in the budget what it
      // carries in the transport.
      EXPECT_LT(std::fabs(s.err), 1e-6 * s.end) << s.beg << " " << s.out << " " << s.end;
      // A period begins with the water and salt with which the last ended.
      if (p > 0) {
        EXPECT_EQ(v.beg, vol[p - 1].end);
        EXPECT_EQ(s.beg, salt[p - 1].end);
      }
      ebb = ebb || v.out > 0.0;
      flood = flood || v.out < 0.0;
    }
    // The tide both fills and drains the network through the mouth.
    EXPECT_TRUE(ebb);
    EXPECT_TRUE(flood);
  }
}

// The same network with its mouth closed (no tide, no open boundary): the
// river's water stays in the sections, so every period's volume grows by
// what the river brought, and the salt, which neither enters nor leaves,
// keeps its amount.
TEST(ChannelNetworkBudget, ClosedNetworkGainsTheRiverAndKeepsItsSalt) {
  ScratchDir dir("closed_network_budget");
  testing::write_channel_network(dir, 100, false, [](testing::Deck& d) {
    testing::close_channel_mouth(d);
    d.card_number(22, "0 0 0 0 0 0 0 0 0 0 0 0 1");
  });
  const testing::RunResult r = testing::run_tamo(dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<BudgetLine> vol = budget_lines(dir, "BUDGET2.OUT"), salt = budget_lines(dir, "BUDGET3.OUT");
  ASSERT_EQ(vol.size(), 10u);
  ASSERT_EQ(salt.size(), 10u);
  for (std::size_t p = 0; p < vol.size(); ++p) {
    SCOPED_TRACE("period " + std::to_string(p + 1));
    const BudgetLine &v = vol[p], &s = salt[p];
    EXPECT_EQ(v.out, 0.0);
    EXPECT_NEAR(v.in, 500.0, 1e-3);
    EXPECT_NEAR(v.end - v.beg, 500.0, 0.05);
    EXPECT_LT(std::fabs(v.err), 1e-6 * v.end);
    EXPECT_EQ(s.in, 0.0);
    EXPECT_EQ(s.out, 0.0);
    EXPECT_LT(std::fabs(s.end - s.beg), 1e-6 * s.end);
  }
  // All of it at the salinity 10 of the start.
  EXPECT_NEAR(salt.front().beg, 10.0 * vol.front().beg, 1e-6 * salt.front().beg);
}

}  // namespace
}  // namespace tamo

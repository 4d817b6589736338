// Whole runs of the channel-network driver: a main channel along I open to
// a tide at its mouth, with a branch along J meeting it at a junction and
// a river entering at the head of the branch, carries salt from the sea
// into the network and runs to its end; a run of no steps writes its
// start-up and ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;
using testing::values;

// Main channel I = 2..11 on row 2 (type 6), branch J = 3..6 on column 6
// (type 7) from the junction cell (6,2); cells of 100 m along their flow
// and 1 m across, a rectangular section 20 m wide, bed at -2 m, Manning's
// n = 0.03.
constexpr int kMain = 10, kBranch = 4;

// With tracer, the behaving tracer rides along: 5 in the river, 0 at the
// sea, none at the start, neither lost, sinking nor swimming.
void write_network(const ScratchDir& dir, int steps, bool tracer = false) {
  const int nwater = kMain + kBranch, nx = kMain + 2, ny = kBranch + 3;
  std::string cell = "C\nC\nC\nC\n";
  for (int j = ny; j >= 1; --j) {
    char row[16];
    std::snprintf(row, sizeof row, "%3d  ", j);
    cell += row;
    for (int i = 1; i <= nx; ++i) {
      const bool main = j == 2 && i >= 2 && i <= kMain + 1;
      const bool branch = i == 6 && j >= 3 && j <= kBranch + 2;
      cell += main ? '6' : branch ? '7' : '9';
    }
    cell += '\n';
  }
  std::string dxdy = "C\nC\nC\nC\n", salt = "C\nC\nC\nC\n1\n";
  int l = 2;
  std::string sections = "";
  for (int n = 0; n < 21; ++n) sections += "C SECTION HEADER\n";
  auto add = [&](int i, int j, bool along_i) {
    dxdy += values(i, j, along_i ? "100." : "1.", along_i ? "1." : "100.", "2.", "-2.", "0.03") + "\n";
    sections += values(i, j, 1, 2, "-2.", "1.") + "\n0. 0. 20. 20.\n10. 200. 40. 20.\n";
    salt += values(l++, i, j, "10.") + "\n";
  };
  for (int j = 2; j <= ny - 1; ++j)
    for (int i = 2; i <= nx - 1; ++i) {
      if (j == 2) add(i, j, true);
      if (j > 2 && i == 6) add(i, j, false);
    }
  std::string junctions;
  for (int n = 0; n < 17; ++n) junctions += "C JUNCTION HEADER\n";
  junctions += "1\n6 2 1 1\n";

  // Salinity by the flux-corrected scheme with its limiter, 30 at the sea
  // (returning over 60 steps after outflow), 0 in the river.
  Deck d = testing::common_deck(kMain, kBranch, 1, steps, 10.0, 10, "0 0 0 0 0 0 0 0 0 0");
  std::string classes = "1 0 0 0 0 0 0 0 0 0\n1 1 0 1 1 0 0 0 0 0";
  for (int c = 2; c <= 8; ++c) classes += c == 4 && tracer ? "\n1 0 0 1 1 0 0 0 0 0" : "\n0 0 0 0 0 0 0 0 0 0";
  // The salinity extremes of every step on the console (IEXTREM = 1).
  d.card_number(2, "0 0 0 0 0 0 0 1 1 0 0")
      // The Courant report of every step in "CFL.OUT" (ICFLOUT = 1).
      .card_number(8, values("86400.", "0.", steps * 10.0, "1E-4", 0, 0, 1, 0, "0.", "0.", "0."))
      .card_number(6, classes)
      .card_number(46, "0. 20. 0. 0 0 0. 0 1 0 0")
      .card_number(52, values(2, 2, 60, 0, 0, 0, 0, 0, 0, 0))
      .card_number(53, values("30.", "20.", "30.", "0."))
      .card_number(54, "NO SEDIMENT CLASSES: LINE PASSED OVER")
      .card_number(55, values("30.", "20.", "30.", "0."))
      .card_number(56, "NO SEDIMENT CLASSES: LINE PASSED OVER");
  // Steps = reference periods x steps per period: no periods for a run of no steps.
  if (steps == 0) d.card_number(7, values(0, 200, 0, 0, 1, 4, 0, 0, 10, 1, 0));
  d.card_number(5, "10 0 0 0 0 0 0 0 0 2 0 0")
      .card_number(9, values(nx, ny, nwater + 2, nwater, 0, 1, nwater, 0, 0, 0, 0, "0.", "0."))
      .card_number(14, "1 0 0 0 0 0 0 0 0 0")
      .card_number(15, "'M2' 1000.")
      .card_number(16, values(0, 1, 0, 0, 1, 0, 0, "0."))
      .card_number(17, "1 'MOUTH' 0.1 0.")
      .card_number(19, values(2, 2, 0, 1, 0))
      .card_number(23, "1 0 0 0 0 0 0 0")
      .card_number(24, values(6, kBranch + 2, "5.", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "1."))
      .card_number(25, values("0.", "20.", "0.", tracer ? "5." : "0."))
      .card_number(26, "NO SEDIMENT CLASSES: LINE PASSED OVER");
  d.write(dir);
  dir.write("CELL.INP", cell);
  dir.write("DXDY.INP", dxdy);
  dir.write("SALT.INP", salt);
  dir.write("CHANSEC.INP", sections);
  dir.write("CHANJUN.INP", junctions);
  if (tracer) {
    std::string sfb;
    for (int n = 0; n < 18; ++n) sfb += "C BEHAVIOUR HEADER\n";
    dir.write("SFBSER.INP", sfb + "2 1. 0. 0. 1. 0 0 0.\n0. -1 0 0 0 0 1 0\n1.E6 -1 0 0 0 0 1 0\n");
  }
}

TEST(ChannelNetworkRun, TidalNetworkWithARiverBranchRunsToItsEnd) {
  ScratchDir dir("network");
  write_network(dir, 200);
  const testing::RunResult r = testing::run_tamo(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("NOT BUILT"), std::string::npos) << r.out;
  EXPECT_TRUE(dir.exists("CALAREA.DIA"));
  // One Courant line a step along the channels, no layer named, over the
  // last log period of 10 steps (each period starts the file afresh).
  const auto cfl = dir.lines("CFL.OUT");
  ASSERT_EQ(cfl.size(), 10u);
  EXPECT_EQ(cfl.back().substr(0, 16), " MAX TIME STEP =");
  const std::string& line = cfl.back();
  EXPECT_EQ(line.substr(line.size() - 23, 8), "     200") << line;
  EXPECT_EQ(line.substr(line.size() - 5), "    0") << line;
  // Sea water (30) has come in at the mouth and the river (0) freshens the
  // head of the branch, from the start value 10, within the range of the
  // sources: the last extremes of the run.
  auto last = [&](const std::string& key) {
    const auto at = r.out.rfind(key);
    return at == std::string::npos ? -1.0f : std::strtof(r.out.c_str() + at + key.size(), nullptr);
  };
  const float smax = last("SALMAX="), smin = last("SALMIN=");
  EXPECT_GT(smax, 12.0f);
  EXPECT_LE(smax, 30.0f);
  EXPECT_LT(smin, 8.0f);
  EXPECT_GE(smin, 0.0f);
  // The freshest cell is the river's, at the head of the branch.
  const std::string tail = r.out.substr(r.out.rfind("SALMIN="));
  EXPECT_EQ(tail.substr(tail.find("I,J,K="), 36), "I,J,K=         6         6         1");
}

// The behaving tracer steps with the network every step on the transports
// of the channel sections: the river's tracer enters the network and the
// run ends with every concentration non-negative.
TEST(ChannelNetworkRun, BehavingTracerRunsWithTheNetworkToItsEnd) {
  ScratchDir dir("network_tracer");
  write_network(dir, 200, true);
  const testing::RunResult r = testing::run_tamo(dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("NOT BUILT"), std::string::npos) << r.out;
  const auto at = r.out.rfind("SFLMAX=");
  ASSERT_NE(at, std::string::npos) << r.out;
  const float smax = std::strtof(r.out.c_str() + at + 7, nullptr);
  const float smin = std::strtof(r.out.c_str() + r.out.rfind("SFLMIN=") + 7, nullptr);
  EXPECT_GT(smax, 1.0f);
  EXPECT_GE(smin, 0.0f);
}

TEST(ChannelNetworkRun, NoStepsRunsTheSetUpAndEnds) {
  ScratchDir dir("network");
  write_network(dir, 0);
  const testing::RunResult r = testing::run_tamo(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(dir.exists("CALAREA.DIA"));  // no depth update ran
}

}  // namespace
}  // namespace tamo

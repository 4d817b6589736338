// Whole runs of the channel-network driver: a main channel along I open to
// a tide at its mouth, with a branch along J meeting it at a junction and
// a river entering at the head of the branch, carries salt from the sea
// into the network and runs to its end; a run of no steps writes its
// start-up and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/channel_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

TEST(ChannelNetworkRun, TidalNetworkWithARiverBranchRunsToItsEnd) {
  ScratchDir dir("network");
  testing::write_channel_network(dir, 200);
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

// Every value the console gives after key, in the order of the steps.
std::vector<float> all_after(const std::string& out, const std::string& key) {
  std::vector<float> v;
  for (auto at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
    v.push_back(std::strtof(out.c_str() + at + key.size(), nullptr));
  return v;
}

// The behaving tracer steps with the network every step on the transports
// of the channel sections, 20 m wide: the river's tracer (5) enters the
// network, and in every step every concentration stays within the values
// of the sea (0) and the river.
TEST(ChannelNetworkRun, BehavingTracerStaysWithinItsSourcesThroughTheNetwork) {
  ScratchDir dir("network_tracer");
  testing::write_channel_network(dir, 200, true);
  const testing::RunResult r = testing::run_tamo(dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("NOT BUILT"), std::string::npos) << r.out;
  const std::vector<float> smax = all_after(r.out, "SFLMAX="), smin = all_after(r.out, "SFLMIN=");
  ASSERT_EQ(smax.size(), 200u) << r.out;
  EXPECT_GT(smax.back(), 1.0f);
  EXPECT_LE(*std::max_element(smax.begin(), smax.end()), 5.0001f);
  EXPECT_GE(*std::min_element(smin.begin(), smin.end()), 0.0f);
}

// The network closed: no tide, no river, the bed at -2 m. The surface is
// flat at 0 or, tilted, starts at a depth of 2 m + 0.05 m per cell along I
// and 0.08 m per cell up the branch, so that the water sloshes through the
// junction. The salinity starts as salinity(i, j) and the behaving tracer
// from it; the tracer is lost at loss (1/s) and sinks onto the bed at sink
// (m/s). Every cell keeps its state in the restart file at the end.
struct ClosedNetwork {
  int steps = 60;
  int time_levels = 2;
  double loss = -1.0;  // negative: no loss
  double sink = 0.0;
  bool tilted = true;
  double (*salinity)(int, int) = nullptr;
};

double tilted_depth(int i, int j) { return 2.0 + 0.05 * (i - 6) + 0.08 * (j - 2); }

void write_closed_network(const ScratchDir& dir, const ClosedNetwork& c) {
  testing::write_channel_network(dir, c.steps, true, [&](testing::Deck& d) {
    std::string classes = "1 0 0 0 0 0 0 0 0 0\n1 1 0 1 1 0 0 0 0 0";
    for (int n = 2; n <= 8; ++n) classes += n == 4 ? "\n1 11 0 1 1 0 0 0 0 1" : "\n0 0 0 0 0 0 0 0 0 0";
    d.card_number(1, testing::values(0, 0, 0, c.time_levels == 2 ? 1 : 0, 0, 0, 1, 1, 0))
        .card_number(2, "0 -1 0 0 0 0 0 1 1 0 0")
        .card_number(6, classes)
        .card_number(16, testing::values(0, 0, 0, 0, 1, 0, 0, "0."))
        .card_number(19, "")
        .card_number(46, "0. 20. 0. 0 0 0. 0 0 0 0")
        .card_number(23, "0 0 0 0 0 0 0 0")
        .card_number(24, "")
        .card_number(25, "")
        .card_number(26, "");
    for (int n = 52; n <= 56; ++n) d.card_number(n, "");
  });
  // Depths and salinities rewritten cell by cell.
  auto rewrite = [&](const std::string& name, int value_field, const std::function<double(int, int)>& value) {
    std::string text;
    int n = 0;
    for (const std::string& line : dir.lines(name)) {
      std::istringstream in(line);
      std::vector<std::string> f;
      for (std::string w; in >> w;) f.push_back(w);
      if (++n <= 4 || f.size() <= static_cast<std::size_t>(value_field)) {
        text += line + "\n";
        continue;
      }
      const int i = std::stoi(f[value_field == 4 ? 0 : 1]), j = std::stoi(f[value_field == 4 ? 1 : 2]);
      f[static_cast<std::size_t>(value_field)] = std::to_string(value(i, j));
      for (const std::string& w : f) text += w + " ";
      text += "\n";
    }
    dir.write(name, text);
  };
  rewrite("DXDY.INP", 4, [&](int i, int j) { return c.tilted ? tilted_depth(i, j) : 2.0; });
  rewrite("SALT.INP", 3, c.salinity);
  // Read, though the tracer starts from the salinity.
  dir.write("SFL.INP", dir.read("SALT.INP"));
  const std::string row = testing::values(c.loss, c.sink, 0, 0, 0, 1, c.sink > 0.0 ? 1 : 0);
  std::string sfb;
  for (int n = 0; n < 18; ++n) sfb += "C BEHAVIOUR HEADER\n";
  dir.write("SFBSER.INP", sfb + "2 1. 0. 0. 1. 0 0 0.\n0. " + row + "\n1.E6 " + row + "\n");
}

// The state of each cell at the end of a run from the restart file: a
// heading line, then per cell the depth record (HP, H1P, the transport
// measure HPWQ, HPWQ1, BELV), the flows, four velocity and five turbulence
// records, then the tracer (SFLBED, SFL) and its old level. Cells in the
// order of the grid: the main channel from the mouth, then the branch up
// from the junction.
struct CellState {
  double depth, measure, tracer;
};

std::vector<CellState> cells_at_end(const ScratchDir& dir) {
  constexpr std::size_t kPerCell = 13;
  auto numbers = [](const std::string& l) {
    std::vector<double> v;
    std::istringstream s(l);
    for (std::string w; s >> w;) v.push_back(std::strtod(w.c_str(), nullptr));
    return v;
  };
  const std::vector<std::string> rst = dir.lines("RESTART.OUT");
  std::vector<CellState> cells;
  for (std::size_t at = 1; at + kPerCell <= rst.size(); at += kPerCell) {
    const std::vector<double> depth = numbers(rst[at]), tracer = numbers(rst[at + 11]);
    if (depth.size() != 5 || tracer.size() != 2) break;
    cells.push_back({depth[0], depth[2], tracer[1]});
  }
  return cells;
}

// A tracer that is uniform at the start stays uniform while the water
// sloshes (the transport's measure moves with the flows that carry it) and
// decays over the model time, on three time levels as on two: after n
// steps of DT = 10 s it is C0 / ((1 + k DT) (1 + w DT / h))^n for a loss
// rate k and, on a flat surface of depth h = 2 m, a sinking speed w onto
// the bed (the depth the section area over its 20 m width).
TEST(ChannelNetworkRun, UniformTracerInAClosedNetworkDecaysOverTheModelTime) {
  struct Case {
    int levels;
    double loss, sink;
    bool tilted;
  };
  constexpr double c0 = 10.0, dt = 10.0;
  for (const Case& c : {Case{2, 1.0E-3, 0.0, true}, Case{3, 1.0E-3, 0.0, true}, Case{2, -1.0, 1.0E-3, false},
                        Case{3, 5.0E-4, 1.0E-3, false}}) {
    SCOPED_TRACE(testing::values(c.levels, c.loss, c.sink));
    ScratchDir dir("network_decay");
    ClosedNetwork net;
    net.time_levels = c.levels;
    net.loss = c.loss;
    net.sink = c.sink;
    net.tilted = c.tilted;
    net.salinity = [](int, int) { return c0; };
    write_closed_network(dir, net);
    const testing::RunResult r = testing::run_tamo(dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<float> smax = all_after(r.out, "SFLMAX="), smin = all_after(r.out, "SFLMIN=");
    ASSERT_EQ(smax.size(), static_cast<std::size_t>(net.steps)) << r.out;
    const double factor = (1.0 + std::max(c.loss, 0.0) * dt) * (1.0 + c.sink * dt / 2.0);
    // The extremes of step n are checked before its tracer step.
    for (int n = 1; n <= net.steps; ++n) {
      const double expected = c0 / std::pow(factor, n - 1);
      EXPECT_NEAR(smax[n - 1], expected, 2.0E-4) << n;
      EXPECT_NEAR(smin[n - 1], expected, 2.0E-4) << n;
    }
  }
}

// A tracer that varies from cell to cell keeps its mass, the sum over the
// cells of CELLAREA x section area x concentration (all cells 100 m2 in
// plan, sections 20 m wide), while the water sloshes through the junction,
// and stays within its starting range.
TEST(ChannelNetworkRun, ClosedNetworkKeepsTheTracerMassOfItsSections) {
  constexpr int kSteps = 100;
  auto start = [](int i, int j) { return 2.0 + 0.5 * i + 1.5 * (j - 2); };
  ScratchDir dir("network_mass");
  ClosedNetwork net;
  net.steps = kSteps;
  net.salinity = start;
  write_closed_network(dir, net);
  const testing::RunResult r = testing::run_tamo(dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  double mass0 = 0.0, lo = 1e30, hi = -1e30;
  for (int i = 2; i <= 11; ++i) {
    mass0 += 20.0 * tilted_depth(i, 2) * start(i, 2);
    lo = std::min(lo, start(i, 2));
    hi = std::max(hi, start(i, 2));
  }
  for (int j = 3; j <= 6; ++j) {
    mass0 += 20.0 * tilted_depth(6, j) * start(6, j);
    hi = std::max(hi, start(6, j));
  }
  double mass = 0.0, moved = 0.0;
  const std::vector<CellState> cells = cells_at_end(dir);
  ASSERT_EQ(cells.size(), 14u);
  for (const CellState& c : cells) {
    mass += c.measure * c.tracer;
    moved = std::max(moved, std::fabs(c.depth - tilted_depth(2, 2)));
    EXPECT_GE(c.tracer, lo - 1e-4);
    EXPECT_LE(c.tracer, hi + 1e-4);
  }
  EXPECT_GT(moved, 0.01);  // the water has moved
  EXPECT_NEAR(mass, mass0, 1.0E-5 * mass0);
}

// With the flood/ebb rules on and the flood running east, up the main
// channel from the mouth, the river's outflow runs on the ebb side (the
// side is read from the step's mean velocities): an ebb hold-back factor
// of 0 holds the river's tracer back against it, so that none reaches the
// two cells next to the mouth, which it reaches without the hold-back
// (factor 1).
TEST(ChannelNetworkRun, EbbHoldBackKeepsTheRiverTracerFromTheMouth) {
  std::vector<CellState> cells[2];
  for (int hold : {0, 1}) {
    SCOPED_TRACE(hold);
    ScratchDir dir("network_ebb");
    testing::write_channel_network(dir, 200, true, [](testing::Deck& d) {
      std::string classes = "1 0 0 0 0 0 0 0 0 0\n1 1 0 1 1 0 0 0 0 0";
      for (int c = 2; c <= 8; ++c) classes += c == 4 ? "\n1 0 0 1 1 0 0 0 0 1" : "\n0 0 0 0 0 0 0 0 0 0";
      d.card_number(6, classes).card_number(2, "0 -1 0 0 0 0 0 1 1 0 0");
    });
    std::string sfb, angles;
    for (int n = 0; n < 18; ++n) sfb += "C BEHAVIOUR HEADER\n";
    const std::string row = testing::values(-1, 0, 0, 0, 0, hold, 0);
    dir.write("SFBSER.INP", sfb + "2 1. 0. 0. 1. 0 1 0.\n0. " + row + "\n1.E6 " + row + "\n");
    for (int i = 2; i <= 11; ++i) angles += testing::values(i, 2, "0.", "0.") + "\n";
    for (int j = 3; j <= 6; ++j) angles += testing::values(6, j, "0.", "0.") + "\n";
    dir.write("FLDANG.INP", angles);
    const testing::RunResult r = testing::run_tamo(dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    cells[hold] = cells_at_end(dir);
    ASSERT_EQ(cells[hold].size(), 14u);
  }
  // Cells 1 and 2 of the main channel, east of the mouth cell 0 and west of
  // the junction (cell 4).
  for (int n : {1, 2}) {
    EXPECT_GT(cells[1][n].tracer, 0.01) << n;
    EXPECT_LT(cells[0][n].tracer, 1.0E-4) << n;
  }
  EXPECT_GT(cells[0][4].tracer, 0.1);
}

TEST(ChannelNetworkRun, NoStepsRunsTheSetUpAndEnds) {
  ScratchDir dir("network");
  testing::write_channel_network(dir, 0);
  const testing::RunResult r = testing::run_tamo(dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(dir.exists("CALAREA.DIA"));  // no depth update ran
}

}  // namespace
}  // namespace tamo

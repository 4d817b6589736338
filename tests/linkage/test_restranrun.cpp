// Whole transport-only runs of the executable on a closed channel of 20 x 1
// cells of 100 m in two layers, driven by a hand-made "RESTRAN.INP": an
// estuarine circulation (bottom layer to the east, top layer to the west,
// no net flow) of 0.2 m2/s per unit width under a 2 m deep water column.
//   - A uniform salinity stays uniform (the adjusted layer flows and their
//     vertical velocity are divergence free).
//   - Salt is conserved: sum of SAL x HP x area x DZC over the channel, to
//     1e-5 relative, also while the depth rises 1 % per period (fed by a
//     fresh-water source in every cell), which only holds when every step
//     books the depth change of one step.
//   - With the ends opened (prescribed surface and concentration boundaries)
//     and a through-flow, a salt pulse keeps its salt and its centroid moves
//     by Q t / cross-section area.
// The final salinity is read back from the end-of-run contour file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "output/basin.hpp"
#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;

constexpr int kNx = 20, kKc = 2;

// One period of the channel in the layout 12E12.4: per cell the depths and
// source, layer flows per width, face diffusivities, salinity, interface
// diffusivity (short layout), plus the vector potential in the long layout.
struct Period {
  double depth = 2.0;
  double q = 0.2;       // bottom-layer flow per unit width at interior faces (m2/s)
  double q_top = -0.2;  // top-layer flow per unit width at interior faces (m2/s)
  std::function<double(int, int)> salinity = [](int, int) { return 30.0; };
  bool long_layout = false;
  double source = 0.0;  // volume source of each cell (m3/s)
};

std::string record(const std::vector<double>& v) {
  std::string s;
  char f[16];
  for (std::size_t n = 0; n < v.size(); ++n) {
    std::snprintf(f, sizeof f, "%12.4E", v[n]);
    s += f;
    if (n % 12 == 11 && n + 1 < v.size()) s += '\n';
  }
  return s + '\n';
}

std::string period_text(const Period& p) {
  std::string s;
  for (int i = 1; i <= kNx; ++i) {
    const bool closed = i == 1;  // the west end's west face is closed
    s += record({p.depth, p.depth, p.source});
    s += record({closed ? 0.0 : p.q, closed ? 0.0 : p.q_top});
    s += record({0.0, 0.0});
    if (p.long_layout) s += record({0.0, 0.0});
    s += record({0.0, 0.0});
    s += record({0.0, 0.0});
    s += record({p.salinity(i, 1), p.salinity(i, 2)});
    if (p.long_layout) s += record({0.0}) + record({0.0});
    s += record({1e-4});
  }
  return s;
}

// The channel deck: steps of 10 s, a period of nlogper steps; card 4 with the
// transport-only switch, the steady switch and the start from the file.
Deck channel_deck(int steps, int nlogper, int isteady, const std::string& class_row = "1 0 0 0 0 0 0 0 0 0") {
  Deck d = testing::common_deck(kNx, 1, kKc, steps, 10.0, nlogper, class_row);
  d.card_number(4, testing::values(1, isteady, 1, 0, "0.0", "0.0", 0, 0))
      .card_number(71, "0 0 1 1\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0");
  return d;
}

void write_channel(const ScratchDir& dir, const Deck& deck, const std::string& restran) {
  deck.write(dir);
  testing::write_cells(
      dir, kNx, 1, kKc, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
      [](int, int, double) { return 0.0; });
  dir.write("RESTRAN.INP", restran);
}

// Final salinity (cell, layer) from the end-of-run contour file.
std::vector<std::vector<double>> final_salinity(const ScratchDir& dir) {
  std::vector<std::vector<double>> s;
  for (const std::string& line : dir.lines("RSALCNH.OUT")) {
    const auto v = testing::numbers(line);
    if (v.size() == 4) s.push_back({v[2], v[3]});
  }
  return s;
}

// 2 m rising 1 % a period, as the file's four decimals hold it.
double depth_of_period(int n) { return std::round(2.0e4 * std::pow(1.01, n)) / 1.0e4; }

double salinity_pulse(int i, int k) { return (i >= 5 && i <= 8) ? 10.0 * k : 0.0; }

TEST(TransportOnlyRun, UniformSalinityStaysUniform) {
  struct Case {
    const char* name;
    int advopt, isteady;
  };
  for (const Case& c : {Case{"upwind steady", 0, 1}, Case{"centred steady", 1, 1}, Case{"upwind unsteady", 0, 0},
                        Case{"centred unsteady", 1, 0}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("restran-uniform");
    Period p;
    std::string file = period_text(p);
    if (c.isteady == 0) file += period_text(p) + period_text(p);
    write_channel(dir, channel_deck(100, 50, c.isteady, "1 0 " + std::to_string(c.advopt) + " 0 0 0 0 0 0 0"), file);
    const auto run = testing::run_tamo(dir, 120);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto s = final_salinity(dir);
    ASSERT_EQ(s.size(), std::size_t(kNx));
    for (const auto& cell : s)
      for (double v : cell) EXPECT_NEAR(v, 30.0, 1e-3);
    EXPECT_NE(run.out.find("  ITER="), std::string::npos);
    EXPECT_TRUE(dir.exists("ADJMMT.DIA"));
  }
}

// Salt content of the channel from the final salinity at depth h.
double salt(const std::vector<std::vector<double>>& s, double h) {
  double m = 0;
  for (const auto& cell : s) m += (cell[0] + cell[1]) * 0.5 * h * 100.0 * 100.0;
  return m;
}

TEST(TransportOnlyRun, ClosedChannelConservesSalt) {
  // Initial salt: the pulse at 2 m depth.
  double m0 = 0;
  for (int i = 1; i <= kNx; ++i) m0 += (salinity_pulse(i, 1) + salinity_pulse(i, 2)) * 0.5 * 2.0 * 1e4;
  struct Case {
    const char* name;
    int advopt, isteady;
    double final_depth;
    double tolerance;
  };
  // Unsteady: 10 periods of 50 steps, the depth rising 1 % a period. The
  // centred three-level scheme leaves a two-grid wave behind the pulse whose
  // single-precision round-off allows a little more.
  for (const Case& c : {Case{"upwind steady", 0, 1, 2.0, 1e-5}, Case{"centred steady", 1, 1, 2.0, 3e-5},
                        Case{"upwind rising", 0, 0, depth_of_period(10), 1e-5},
                        Case{"centred rising", 1, 0, depth_of_period(10), 3e-5}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("restran-salt");
    std::string file;
    for (int n = 0; n <= 11; ++n) {
      Period p;
      p.depth = depth_of_period(n);
      // The closed channel fills from a source in every cell: the depth
      // change of the interval of 50 steps of 10 s over a cell of 1e4 m2.
      if (n > 0) p.source = (depth_of_period(n) - depth_of_period(n - 1)) * 1.0e4 / 500.0;
      p.salinity = salinity_pulse;
      file += period_text(p);
      if (c.isteady) break;
    }
    write_channel(dir, channel_deck(500, 50, c.isteady, "1 0 " + std::to_string(c.advopt) + " 0 0 0 0 0 0 0"), file);
    const auto run = testing::run_tamo(dir, 120);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto s = final_salinity(dir);
    ASSERT_EQ(s.size(), std::size_t(kNx));
    EXPECT_NEAR(salt(s, c.final_depth) / m0, 1.0, c.tolerance);
    // The pulse has moved: salt has reached cells outside it.
    EXPECT_GT(s[10][0] + s[2][1], 0.0);
  }
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// Stored flows that do not balance (a net 0.05 m2/s per unit width towards
// the closed east end) under a salinity front, 10 west of cell 10 and 20
// east of it: the adjustment makes them divergence free under any surface
// solver, so the water on either side of the front keeps its salinity
// (to 1e-3), and the red-black relaxation gives the same salinity whether
// the deck names the relaxation (0) or the conjugate-gradient solve (9).
// (An adjustment that changed nothing let the 10 region drift by 0.02.)
TEST(TransportOnlyRun, TheAdjustmentMakesTheFlowsDivergenceFreeUnderEitherSolver) {
  std::vector<std::vector<double>> by_solver[2];
  for (int n = 0; n < 2; ++n) {
    const int isolver = n == 0 ? 0 : 9;
    SCOPED_TRACE("ISOLVER " + std::to_string(isolver));
    ScratchDir dir("restran-solver");
    Period p;
    p.q = 0.2;
    p.q_top = -0.1;
    p.salinity = [](int i, int) { return i < 10 ? 10.0 : 20.0; };
    Deck d = channel_deck(100, 50, 1);
    d.card_number(3, testing::values("1.8 1E-12 500", isolver, "1.8 1E-12 500 0 0 0 0."));
    write_channel(dir, d, period_text(p));
    const auto run = testing::run_tamo(dir, 120);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    by_solver[n] = final_salinity(dir);
    const auto& s = by_solver[n];
    ASSERT_EQ(s.size(), std::size_t(kNx));
    for (int i = 1; i <= kNx; ++i) {
      if (i >= 4 && i <= 15) continue;  // the front, tilted by the circulation
      for (double v : s[i - 1]) EXPECT_NEAR(v, i < 10 ? 10.0 : 20.0, 1e-3) << "cell " << i;
    }
  }
  for (int i = 0; i < kNx; ++i)
    for (int k = 0; k < kKc; ++k) EXPECT_NEAR(by_solver[0][i][k], by_solver[1][i][k], 1e-4) << "cell " << i + 1;
}

// Faults of the input that must stop the run with a message and exit 1.
TEST(TransportOnlyRun, InputFaultsStopWithAMessage) {
  const std::string one = period_text(Period{});
  struct Case {
    const char* name;
    int isteady, nlogper;
    std::string file;  // "-" for no file
    const char* message;
  };
  const std::string bad = "  2.0000E+00  abcdefghijk  0.0000E+00\n" + one.substr(one.find('\n') + 1);
  for (const Case& c : {Case{"missing file", 1, 50, "-", "RESTRAN.INP IS MISSING"},
                        Case{"end of file in the second period", 0, 50, one + one.substr(0, one.size() / 2),
                             "END OF FILE IN PERIOD 2, CELL L = 12, READ 1"},
                        Case{"unreadable field", 1, 50, bad, "UNREADABLE FIELD IN PERIOD 1, CELL L = 2, READ 1"},
                        Case{"no averaging period", 0, 0, one + one, "NINTH ITEM OF THE TIME CARD"}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("restran-faults");
    write_channel(dir, channel_deck(100, c.nlogper, c.isteady), c.file == "-" ? "" : c.file);
    if (c.file == "-") std::filesystem::remove(dir.file("RESTRAN.INP"));
    const auto run = testing::run_tamo(dir, 60);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace tamo

namespace tamo {
namespace {

// The channel opened at both ends: the first cell prescribes the surface and
// a salt-free inflow on the west side, the last one the surface and the
// outflow on the east side; interior faces carry a steady through-flow.
Deck through_flow_deck(int steps, int nlogper, int isteady, int advopt) {
  Deck d = channel_deck(steps, nlogper, isteady, "1 0 " + std::to_string(advopt) + " 0 0 0 0 0 0 0");
  const std::string west = testing::values(2, 2), east = testing::values(kNx + 1, 2);
  d.card_number(16, "0 1 1 0 0 0 0 0.")
      .card_number(19, west + " 0 0 0")
      .card_number(20, east + " 0 0 0")
      .card_number(46, "1. 20. 0. 0 0 0. 0 1 1 0");
  for (int c : {52, 57}) d.card_number(c, (c == 52 ? west : east) + " 0 0 0 0 0 0 0 0");
  for (int c : {53, 55, 58, 60}) d.card_number(c, "0. 0. 0. 0.");
  for (int c : {54, 56, 59, 61}) d.card_number(c, "0.");
  return d;
}

// A salt pulse in a through-flow of Q = 20 m3/s (0.2 m2/s per unit width in
// each layer's depth-times-velocity sums to a mean of 0.1 m/s under 2 m):
// its salt stays in the channel and its centroid travels Q t / area, 2 cells
// in 2000 s, for both schemes, steady and stepped through the periods, and
// with the flow sheared over the depth (each layer keeps half of the salt,
// so the centroid still moves with the mean velocity). A transport step that
// advanced an older level moves it at half the speed.
TEST(TransportOnlyRun, ThroughFlowCarriesAPulseAtTheMeanVelocity) {
  // A cosine bell of 10 over cells 3 to 11.
  auto pulse = [](int i, int) { return (i >= 3 && i <= 11) ? 5.0 * (1.0 - std::cos(M_PI * (i - 3) / 4.0)) : 0.0; };
  constexpr int kSteps = 200, kPer = 50;
  constexpr double kDt = 10.0, kDx = 100.0, kDepth = 2.0;
  struct Case {
    const char* name;
    int advopt, isteady;
    double q_bottom, q_top;
    double mass_tol, shift_tol;  // relative; cells
  };
  // Upwind conserves the first moment exactly. The centred scheme sheds a
  // short wave upstream that reaches the inflow boundary, where the face
  // flux is no longer the salt-free inflow's: a little salt is booked there.
  for (const Case& c :
       {Case{"upwind steady", 0, 1, 0.2, 0.2, 1e-5, 1e-3}, Case{"centred steady", 1, 1, 0.2, 0.2, 3e-3, 0.03},
        Case{"upwind unsteady", 0, 0, 0.2, 0.2, 1e-5, 1e-3}, Case{"centred unsteady", 1, 0, 0.2, 0.2, 3e-3, 0.03},
        Case{"upwind sheared", 0, 1, 0.3, 0.1, 1e-4, 2e-3}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("restran-through");
    Period p;
    p.q = c.q_bottom;
    p.q_top = c.q_top;
    p.salinity = pulse;
    std::string file = period_text(p);
    if (c.isteady == 0)
      for (int n = 1; n <= kSteps / kPer; ++n) file += period_text(p);
    write_channel(dir, through_flow_deck(kSteps, kPer, c.isteady, c.advopt), file);
    const auto run = testing::run_tamo(dir, 120);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto s = final_salinity(dir);
    ASSERT_EQ(s.size(), std::size_t(kNx));
    // Salt content and centroid (in cells) before and after.
    double m0 = 0, x0 = 0, m = 0, x = 0;
    for (int i = 1; i <= kNx; ++i) {
      const double c0 = pulse(i, 1) + pulse(i, 2), c1 = s[i - 1][0] + s[i - 1][1];
      m0 += c0, x0 += c0 * i;
      m += c1, x += c1 * i;
    }
    x0 /= m0;
    x /= m;
    const double mean_velocity = 0.5 * (c.q_bottom + c.q_top) / kDepth;
    EXPECT_NEAR(m / m0, 1.0, c.mass_tol);
    EXPECT_NEAR(x - x0, mean_velocity * kSteps * kDt / kDx, c.shift_tol);
    // Next to nothing has reached the outflow end: the test measures the
    // interior.
    EXPECT_LT(std::fabs(s[kNx - 2][0]) + std::fabs(s[kNx - 2][1]), 0.02);
  }
}

}  // namespace
}  // namespace tamo

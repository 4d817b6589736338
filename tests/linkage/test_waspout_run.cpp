// Whole runs with the linkage files of the box-model water-quality program:
// a closed two-layer basin sloshing from a tilted surface, run with each
// version of the linkage, writes one block per averaging period into each
// period file, and keeps its water: the total water volume of the segments
// is the same in every period.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/basin_deck.hpp"
#include "support/deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::Deck;
using testing::ScratchDir;
using testing::values;

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The period blocks of a flow file after its two header lines: each a count,
// that many (flow, from, to) groups, "    6" and two time-function lines.
// Returns the counts, or an empty list when a block does not hold its count.
std::vector<int> flow_blocks(const std::vector<std::string>& lines) {
  std::vector<int> counts;
  std::size_t at = 2;
  while (at < lines.size()) {
    const int count = static_cast<int>(numbers(lines[at++]).at(0));
    int groups = 0;
    while (at < lines.size() && lines[at] != "    6") groups += static_cast<int>(numbers(lines[at++]).size() / 3);
    if (groups != count) return {};
    counts.push_back(count);
    at += 3;
  }
  return counts;
}

const char* kControl[4] = {
    "C\nC\n1 2 1.5 2.5 .1 .2 .3 .4\nC\nC\n3 .5 .75\nC\nC\n4 5 1.25 1.75\nC\nC\n.1\n",
    "C\nC\n1 2 1.5 2.5 .1 .2 .3 .4\nC\nC\n3 .5 .75 1\nC\nC\n4 5 1.25 1.75 'FLOWS' 1 1\nC\nC\n.1 9.5 .02\n",
    "C\nC\n1 2 1.5 2.5 .1 .2 .3 .4\nC\nC\n3 .5 .75 1\nC\nC\n3 5 1.25 1.75 'FLOWS' 1 1\nC\nC\n.1 9.5 .02 .5 .6 .7\n",
    "C\nC\n1 2 1.5 2.5 .1 .2 .3 .4\nC\nC\n3 .5 .75 1\nC\nC\n3 5 1.25 1.75 'FLOWS' 1 1\nC\nC\n.1 9.5 .02 .5 .6 .7\n",
};

TEST(WaspLinkageRun, ClosedBasinWritesEveryPeriodAndKeepsItsWater) {
  const int nx = 4, ny = 3, kc = 2, steps = 40, nlogper = 10;
  for (int version = 4; version <= 7; ++version) {
    SCOPED_TRACE(version);
    ScratchDir dir("wasp-run");
    Deck d = testing::common_deck(nx, ny, kc, steps, 10.0, nlogper, "1 1 0 0 0 0 0 0 0 0");
    d.card_number(5, values(0, 0, 0, version, 0, 0, 0, 0, 0, 0, 0, 0));
    d.write(dir);
    auto x = [&](int i) { return (i - 2) / double(nx - 1); };
    testing::write_cells(
        dir, nx, ny, kc, [&](int i, int) { return -2.0 - x(i); }, [&](int i, int) { return 0.025 - 0.05 * x(i); },
        [](int, int, double z) { return 30.0 - 10.0 * z; });
    dir.write("CELLLT.INP", dir.read("CELL.INP"));
    dir.write("TAMO.WSP", kControl[version - 4]);
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // Every face between the 12 cells is open all run: 2 x (9 + 8) faces
    // and 12 interfaces.
    const std::vector<int> counts = flow_blocks(dir.lines("WASPD.OUT"));
    EXPECT_EQ(counts, std::vector<int>(steps / nlogper, 2 * (9 + 8) + 12));
    for (const char* name : {"WASPP.OUT", "WASPC.OUT", "WASPB.OUT", "WASPDHD.OUT", "WASPDH.OUT"})
      EXPECT_TRUE(dir.exists(name)) << name;

    // The segment volumes of each period, in the hydrodynamic text file: the
    // last values of the header, and each period block of 24 segment lines
    // (after the flows of version 4, before them in versions 5 to 7).
    const std::vector<std::string> h = dir.lines("WASPDH.OUT");
    const std::size_t nseg = 24, nflow = 46, head = 1 + nflow + nseg;
    std::vector<double> totals;
    for (int p = 0; p < steps / nlogper; ++p) {
      const std::size_t block = head + static_cast<std::size_t>(p) * (nflow + nseg + (version == 4 ? 1 : 0));
      const std::size_t first = version == 4 ? block + 1 : block + nflow;
      double total = 0.0;
      for (std::size_t s = 0; s < nseg; ++s) total += numbers(h.at(first + s)).at(0);
      totals.push_back(total);
    }
    // To the printed precision of two totals: four digits (10 m3 of a
    // segment) in version 4.
    const double printed = version == 4 ? 2 * 24 * 5.0 : 1.0;
    for (double t : totals) EXPECT_NEAR(t, totals[0], printed);
    EXPECT_NEAR(totals[0], 12 * 1e4 * (2.0 + 1.0 / 2.0), 0.01 * totals[0]);  // mean depth 2.5 m
  }
}

}  // namespace
}  // namespace tamo

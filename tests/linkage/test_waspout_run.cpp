// Whole runs with the linkage files of the box-model water-quality program:
// a closed two-layer basin sloshing from a tilted surface, run with each
// version of the linkage, writes one block per averaging period into each
// period file, and keeps its water: the total water volume of the segments
// is the same in every period. In a basin open to a tide with a river, on
// two time levels and on three, and in a channel network, every segment's
// volume changes from period to period by its net inflow times the period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/basin_deck.hpp"
#include "support/channel_deck.hpp"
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

// The records of an unformatted sequential file, each framed by its length
// in bytes before and after it; empty when a frame does not close.
std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    std::uint32_t n = 0, m = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    if (at + 8 + n > bytes.size()) return {};
    std::memcpy(&m, bytes.data() + at + 4 + n, 4);
    if (m != n) return {};
    out.push_back(bytes.substr(at + 4, n));
    at += 8 + n;
  }
  return out;
}

float real_at(const std::string& rec, std::size_t i) {
  float v = 0.0f;
  std::memcpy(&v, rec.data() + 4 * i, 4);
  return v;
}

// A basin of 4 by 3 cells of 100 m in two layers, 2 m deep, open on its
// west side to a tide of 10 cm and 1000 s (the first column prescribed),
// with a river of 20 m3/s spread over the layers entering its north-east
// cell: 16 averaging periods of 10 steps of 10 s, on two time levels or on
// three with a correction step every 4 steps.
void write_open_basin(const ScratchDir& dir, int steps, int nlogper, int version, bool three_level,
                      bool stored = false) {
  const int nx = 4, ny = 3, kc = 2;
  Deck d = testing::common_deck(nx, ny, kc, steps, 10.0, nlogper, "1 1 0 0 0 0 0 0 0 0");
  if (stored) d.card_number(2, "0 0 1 0 0 0 0 0 1 0 0");  // the stored residual transport too
  std::string el, ob, cval, csed;
  for (int j = 2; j <= ny + 1; ++j) {
    el += values(2, j, 0, 1, 0) + "\n";
    ob += values(2, j, 60, 0, 0, 0, 0, 0, 0, 0) + "\n";
    cval += values("30.", "20.", "30.", "0.") + "\n";
    csed += "NO SEDIMENT CLASSES: LINE PASSED OVER\n";
  }
  d.card_number(5, values(0, 0, 0, version, 0, 0, 0, 0, 0, 0, 0, 0))
      .card_number(14, "1 0 0 0 0 0 0 0 0 0")
      .card_number(15, "'M2' 1000.")
      .card_number(16, values(0, ny, 0, 0, 1, 0, 0, "0."))
      .card_number(17, "1 'MOUTH' 0.1 0.")
      .card_number(19, el)
      .card_number(23, "1 0 0 0 0 0 0 0")
      .card_number(24, values(nx + 1, ny + 1, "20.", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "1."))
      .card_number(25, values("0.", "20.", "0.", "0."))
      .card_number(26, "NO SEDIMENT CLASSES: LINE PASSED OVER")
      .card_number(46, "1. 20. 0. 0 0 0. " + values(0, ny, 0, 0))
      .card_number(52, ob)
      .card_number(53, cval)
      .card_number(54, csed)
      .card_number(55, cval)
      .card_number(56, csed);
  if (three_level)
    d.card_number(1, "0 0 0 0 0 0 1 1 0").card_number(7, values(1, steps, 0, 0, 1, 4, 0, 0, nlogper, 1, 0));
  d.write(dir);
  testing::write_cells(
      dir, nx, ny, kc, [](int, int) { return -2.0; }, [](int, int) { return 0.0; },
      [](int, int, double) { return 25.0; });
  dir.write("CELLLT.INP", dir.read("CELL.INP"));
  dir.write("TAMO.WSP", kControl[version - 4]);
}

// Over the periods after the first and the segments that skip(segment)
// leaves in, the departure of a segment's volume change from its net inflow
// (faces, interfaces and sources) times the period: at worst relative to
// 1e-5 of the water the segment exchanges in the period plus two units in
// the last place of its 4-byte volume (the file's resolution, which rules
// a segment at slack water), and the largest change; from the unformatted
// twin of the hydrodynamic file of version 4, whose period records hold
// each segment's volume, source flow and net inflow in full precision.
struct Closure {
  double worst = 1e9, moved = 0.0;
};

double last_place(double v) {
  const float f = static_cast<float>(std::fabs(v));
  return double(std::nextafter(f, std::numeric_limits<float>::infinity())) - f;
}

Closure volume_closure(const ScratchDir& dir, int periods, double period, const std::function<bool(int)>& skip) {
  Closure c;
  const std::vector<std::string> r = records(dir.read("WASPDHU.OUT"));
  if (r.empty()) return c;
  int counts[2] = {0, 0};  // water segments, exchanges
  std::memcpy(counts, r[0].data(), 8);
  const int nseg = counts[0], nflow = counts[1];
  const std::size_t head = 1 + nflow + nseg, block = nseg + nflow;
  if (r.size() != head + periods * block) return c;
  c.worst = 0.0;
  for (int p = 1; p < periods; ++p)
    for (int s = 0; s < nseg; ++s) {
      if (skip(s + 1)) continue;
      const std::string& before = r[head + (p - 1) * block + s];
      const std::string& now = r[head + p * block + s];
      const double change = double(real_at(now, 0)) - real_at(before, 0);
      const double net = real_at(now, 2) * period;
      double exchanged = std::fabs(real_at(now, 1)) * period;
      for (int e = 0; e < nflow; ++e) {
        int ends[2] = {0, 0};  // from, to
        std::memcpy(ends, r[1 + e].data() + 12, 8);
        if (ends[0] == s + 1 || ends[1] == s + 1)
          exchanged += std::fabs(real_at(r[head + p * block + nseg + e], 0)) * period;
      }
      const double bound = 1e-5 * exchanged + 2.0 * last_place(real_at(now, 0));
      c.worst = std::max(c.worst, std::fabs(change - net) / bound);
      c.moved = std::max(c.moved, std::fabs(change));
    }
  return c;
}

// The volume of every segment off the prescribed column changes from one
// period to the next by its net inflow times the period, to a part in 1e5
// of the water it exchanges or the resolution of its 4-byte volume: the box
// model that reads the flows keeps its water.
TEST(WaspLinkageRun, OpenBasinWithARiverClosesEverySegmentsVolumeOverEachPeriod) {
  const int steps = 160, nlogper = 10;
  for (const bool three_level : {false, true}) {
    SCOPED_TRACE(three_level ? "three time levels" : "two time levels");
    ScratchDir dir("wasp-open");
    write_open_basin(dir, steps, nlogper, 4, three_level);
    const testing::RunResult run = testing::run_tamo(dir, 120, 1);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The prescribed column: the first cell of each row of 4.
    const Closure c = volume_closure(dir, steps / nlogper, nlogper * 10.0, [](int s) { return s % 4 == 1; });
    EXPECT_GT(c.moved, 50.0) << "the tide does not move the water";
    EXPECT_LT(c.worst, 1.0);
  }
}

// The stored residual transport of the same basin on two time levels: the
// depth at the end of each period of every cell off the prescribed column
// moves from the one of the period before by the period's mean face flows
// and source over the cell's area, to the rounding of the 4-byte depths.
TEST(WaspLinkageRun, StoredResidualTransportCarriesEveryCellsDepthOverEachPeriod) {
  const int steps = 160, nlogper = 10, periods = steps / nlogper, cells = 12, nx = 4;
  ScratchDir dir("restran-open");
  write_open_basin(dir, steps, nlogper, 4, false, true);
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string bytes = dir.read("RESTRAN.BIN");
  ASSERT_EQ(bytes.size() % (4 * periods), 0u);
  const std::size_t record = bytes.size() / 4 / periods;
  ASSERT_GE(record, 1u + 7u * cells);
  // Cell c (0..11, rows of 4 from the south) of period p: depth, bed, west
  // and south face flows (m3/s), source (m3/s).
  auto cell = [&](int p, int c, int item) {
    float v = 0.0f;
    std::memcpy(&v, bytes.data() + 4 * (p * record + 1 + 7 * c + item), 4);
    return double(v);
  };
  const double area = 100.0 * 100.0, period = nlogper * 10.0;
  double worst = 0.0, moved = 0.0;
  for (int p = 1; p < periods; ++p)
    for (int c = 0; c < cells; ++c) {
      if (c % nx == 0) continue;  // the prescribed column
      const bool east = c % nx < nx - 1, north = c + nx < cells;
      const double in = cell(p, c, 2) - (east ? cell(p, c + 1, 2) : 0.0) + cell(p, c, 3) -
                        (north ? cell(p, c + nx, 3) : 0.0) + cell(p, c, 4);
      const double change = cell(p, c, 0) - cell(p - 1, c, 0);
      worst = std::max(worst, std::fabs(change - in * period / area));
      moved = std::max(moved, std::fabs(change));
    }
  EXPECT_GT(moved, 0.01) << "the tide does not move the water";
  EXPECT_LT(worst, 4e-6);  // a few units in the last place of a 2 m depth
}

// In the channel network a segment holds its plan area times its flow
// section, 20 times its plan area times its depth in these sections of 20 m:
// the network's segments close their volumes with the flows of the
// sections.
TEST(WaspLinkageRun, ChannelNetworkSegmentsHoldTheWaterOfTheirSections) {
  ScratchDir dir("wasp-network");
  testing::write_channel_network(dir, 100, false, [](Deck& d) { d.card_number(5, "10 0 0 4 0 0 0 0 0 2 0 0"); });
  dir.write("CELLLT.INP", dir.read("CELL.INP"));
  dir.write("TAMO.WSP", kControl[0]);
  const testing::RunResult run = testing::run_tamo(dir, 120, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // Segment 1 is the mouth, its surface prescribed.
  const Closure c = volume_closure(dir, 10, 100.0, [](int s) { return s == 1; });
  EXPECT_GT(c.moved, 50.0) << "the tide does not move the water";
  EXPECT_LT(c.worst, 1.0);
}

}  // namespace
}  // namespace tamo

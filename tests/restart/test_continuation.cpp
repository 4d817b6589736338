// A run continued from its restart file follows the uninterrupted run: the
// example estuary for two tidal cycles (run A), for one cycle writing its
// end-of-run restart file (run B), and from B's file for one more cycle
// with the start time moved on by one cycle (run C). C ends where A ends.
// AV, AB and the boundary forcing ramps are not in the file, so the runs
// use no start-up ramps and no two-level extrapolation of the mixing.
//
// How close C can come is set by the run itself: a cycle of 744 steps in
// single precision grows a difference in the last digits (the reader forms
// the face depths and the vertical velocity anew, the driver's set-up
// takes the new level as the previous one) to about 1e-3 of a record's
// largest value, most in the cross-channel flows and the turbulence. Run D
// measures that growth: it starts from B's file with the depth of one
// cell changed by two parts in ten million.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/deck.hpp"
#include "support/flats_deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

struct Edit {
  const char* card;  // the line that starts the card's comments
  const char* from;  // a value line of the card
  const char* to;
  bool every;        // every such line of the card, not only the first
};

void write_estuary(const ScratchDir& dir, const std::vector<Edit>& edits) {
  dir.copy_from(std::filesystem::path(TAMO_SOURCE_DIR) / "examples" / "estuary");
  std::vector<std::string> lines = dir.lines("TAMO.INP");
  for (const Edit& e : edits) {
    bool after = false, done = false;
    for (std::string& line : lines) {
      if (line.rfind("C CARD ", 0) == 0) after = line.rfind(e.card, 0) == 0;
      if (after && line == e.from && (e.every || !done)) {
        line = e.to;
        done = true;
      }
    }
    ASSERT_TRUE(done) << e.card << ": " << e.from;
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  dir.write("TAMO.INP", text);
}

std::vector<Edit> run_edits(int cycles, int irstin) {
  const std::string clock = std::to_string(cycles) + " 744 0 0 0 8 0 0 744 1 0";
  static std::string clock_line, restart_line;
  clock_line = clock;
  restart_line = std::to_string(irstin) + " -1 0 0 0 0 0 0 0 0 0";
  std::vector<Edit> e = {
      {"C CARD 2:", "0 0 0 0 0 0 0 0 0 0 0", restart_line.c_str(), false},
      {"C CARD 6:", "1 1 0 0 0 0 0 0 0 0", "1 1 0 0 0 0 0 0 1 1", true},
      {"C CARD 7:", "4 744 0 1 0 8 0 1 744 1 0", clock_line.c_str(), false},
      {"C CARD 82:", "1 3 2 0 0", "0 3 2 0 0", false},  // no harmonic analysis
  };
  if (irstin == 1)
    e.push_back({"C CARD 8:", "86400. 0. 44712. 9.0E-5 0 1 0 0 0. 0. 0.",
                 "86400. 0.5175 44712. 9.0E-5 0 1 0 0 0. 0. 0.", false});
  return e;
}

bool stopped_unbuilt(const testing::RunResult& r) {
  return r.out.find("NOT BUILT YET") != std::string::npos;
}

std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) v.push_back(std::stod(tok));
  return v;
}

// The file of the example with these switches: the header, 13 records per
// water cell (2a..2k, salinity at both levels; each one line with 3
// layers), the outflow memory of the 7 mouth cells (2 records each), one
// source record per cell.
constexpr int kCells = 300;
constexpr int kPerCell = 13;
constexpr int kBoundaryLines = 14;

// Record kind of line i of the file (line 0 is the header): the record within a
// cell, then the boundary counters, the boundary concentrations and the
// sources.
int record_kind(std::size_t i) {
  const std::size_t j = i - 1;
  if (j < static_cast<std::size_t>(kCells * kPerCell)) return static_cast<int>(j % kPerCell);
  if (j < static_cast<std::size_t>(kCells * kPerCell + kBoundaryLines))
    return kPerCell + static_cast<int>((j - kCells * kPerCell) % 2);
  return kPerCell + 2;
}

// A copy of B's restart file with the depth HP of cell L (record 2a, its
// first value) changed by the given relative amount.
void put_in_place_perturbed(const ScratchDir& from, const ScratchDir& to, int L, double rel) {
  std::vector<std::string> lines = from.lines("RESTART.OUT");
  std::string& line = lines.at(1 + static_cast<std::size_t>(L - 2) * kPerCell);
  std::vector<double> v = numbers(line);
  v.at(0) *= 1.0 + rel;
  line.clear();
  char buf[32];
  for (double x : v) {
    std::snprintf(buf, sizeof buf, "%17.8E", x);
    line += buf;
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  to.write("RESTART.INP", text);
}

// Runs A (two cycles), B (one, writing its restart files), C (from B's
// files for one more cycle) and D (C with one depth of B's file changed by
// two parts in ten million) of the estuary with the given edits, and checks
// that C ends where A ends. prepare(dir) adds the files a run needs beyond
// the deck; carry(b, c) copies B's restart files into C's folder. The
// restart file ends with one record per sub-grid channel link. Without
// spread_rule only the 0.5% bound is checked.
void expect_continuation(const std::vector<Edit>& extra,
                         const std::function<void(const ScratchDir&)>& prepare,
                         const std::function<void(const ScratchDir&, const ScratchDir&)>& carry,
                         int links = 0, bool spread_rule = true) {
  ScratchDir a("runa"), b("runb"), c("runc"), d("rund");
  auto edits = [&](int cycles, int irstin) {
    std::vector<Edit> e = run_edits(cycles, irstin);
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
  };
  write_estuary(a, edits(2, 0));
  prepare(a);
  const auto ra = testing::run_tamo(a, 600, 2);
  if (stopped_unbuilt(ra)) GTEST_SKIP() << "a member of the run is not built yet";
  ASSERT_EQ(ra.status, 0) << ra.out;
  write_estuary(b, edits(1, 0));
  prepare(b);
  ASSERT_EQ(testing::run_tamo(b, 600, 2).status, 0);
  write_estuary(c, edits(1, 1));
  prepare(c);
  std::filesystem::copy_file(b.file("RESTART.OUT"), c.file("RESTART.INP"));
  carry(b, c);
  const auto rc = testing::run_tamo(c, 600, 2);
  if (stopped_unbuilt(rc)) GTEST_SKIP() << "a member of the restart is not built yet";
  ASSERT_EQ(rc.status, 0) << rc.out;
  write_estuary(d, edits(1, 1));
  prepare(d);
  put_in_place_perturbed(b, d, 100, 2e-7);
  carry(b, d);
  ASSERT_EQ(testing::run_tamo(d, 600, 2).status, 0);
  const auto la = a.lines("RESTART.OUT");
  const auto lc = c.lines("RESTART.OUT");
  const auto ld = d.lines("RESTART.OUT");
  ASSERT_EQ(la.size(), static_cast<std::size_t>(1 + kCells * (kPerCell + 1) + kBoundaryLines + links));
  ASSERT_EQ(lc.size(), la.size());
  ASSERT_EQ(ld.size(), la.size());
  // The header: A at step 1488, C at step 744, the same model time.
  EXPECT_EQ(la[0].substr(24), lc[0].substr(24));

  // Per record kind and position in the record (a value of 2a or 2b, a
  // layer, an interface): the largest value in A, the largest difference
  // A - C and the largest difference C - D. The bed and surface values of
  // QQ1 (record 2h) are left out: only the driver's set-up writes them, from
  // the state it starts from, and no step reads them.
  struct Group {
    double scale = 0.0, ac = 0.0, cd = 0.0;
  };
  std::map<std::pair<int, std::size_t>, Group> groups;
  for (std::size_t i = 1; i < la.size(); ++i) {
    const auto va = numbers(la[i]), vc = numbers(lc[i]), vd = numbers(ld[i]);
    ASSERT_EQ(va.size(), vc.size()) << i;
    ASSERT_EQ(va.size(), vd.size()) << i;
    const int kind = record_kind(i);
    for (std::size_t k = 0; k < va.size(); ++k) {
      if (kind == 7 && (k == 0 || k + 1 == va.size())) continue;
      Group& g = groups[{kind, k}];
      g.scale = std::max(g.scale, std::fabs(va[k]));
      g.ac = std::max(g.ac, std::fabs(va[k] - vc[k]));
      g.cd = std::max(g.cd, std::fabs(vc[k] - vd[k]));
    }
  }
  for (const auto& [key, g] : groups) {
    // Within 0.5% of the record's largest value, and no further from A
    // than four times the spread that D's change of the last digits makes
    // (plus the round-off of single precision).
    const std::string at = "record " + std::to_string(key.first) + " value " + std::to_string(key.second);
    EXPECT_LE(g.ac, 5e-3 * g.scale) << at;
    if (spread_rule) EXPECT_LE(g.ac, 4.0 * g.cd + 1e-6 * g.scale) << at;
  }
}

TEST(RestartContinuation, ContinuedRunEndsWhereTheUninterruptedRunEnds) {
  expect_continuation({}, [](const ScratchDir&) {}, [](const ScratchDir&, const ScratchDir&) {});
}

// B's restart file with one line of a cell twice, or with a line added
// after its last record, is not read one line late: the continued run
// stops at start-up naming the file and the line (the velocity record of
// cell 52 twice: its QQ record, error 1008, would take the velocities).
TEST(RestartContinuation, AFileWithALineTwiceOrOneTooManyStopsTheStart) {
  ScratchDir b("runb");
  write_estuary(b, run_edits(1, 0));
  ASSERT_EQ(testing::run_tamo(b, 600, 2).status, 0);
  const std::vector<std::string> lines = b.lines("RESTART.OUT");
  const std::size_t twice = 1 + 50 * kPerCell + 2;  // a velocity record of cell 52
  for (const bool appended : {false, true}) {
    SCOPED_TRACE(appended ? "a line appended" : "a line twice");
    ScratchDir c("runc");
    write_estuary(c, run_edits(1, 1));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text += lines[i] + "\n";
      if (!appended && i == twice) text += lines[i] + "\n";
    }
    if (appended) text += lines.back() + "\n";
    c.write("RESTART.INP", text);
    const testing::RunResult run = testing::run_tamo(c, 600, 2);
    EXPECT_EQ(run.status, 1) << run.out;
    const std::string first = appended ? "  READ ERROR ON FILE RESTART.INP AT LINE " + std::to_string(lines.size() + 1)
                                       : "  READ ERROR ON FILE RESTART.INP ERR 1008 L =    52";
    EXPECT_NE(run.out.find(first), std::string::npos) << run.out;
    EXPECT_FALSE(c.exists("RESTART.OUT"));
  }
}

// The same with tidal flats on the banks, rewetting passes and a sub-grid
// channel link: the link flows come back from the restart file, the dry
// state and face switches from "RSTWD.OUT" as "RSTWD.INP". C stays within
// 0.5% of A. The bound by D's spread does not hold here: D's change in a
// deep channel cell reaches no drying threshold, while the flats of C
// depart from A in their salinity by about four times D's spread (with
// drying passes alone, whose continued start closes only the cells at or
// below the drying depth, some ten times).
TEST(RestartContinuation, WetDryRunWithALinkContinuesWhereItStopped) {
  expect_continuation(
      {{"C CARD 5:", "0 0 0 0 0 1 0 0 0 0 0 0", "0 0 0 0 99 1 0 0 0 0 0 0", false},
       {"C CARD 14:", "1 0 0 0 0 0 0 0 0 0", "1 0 0 0 2 0 0 0 0 0", false}},
      [](const ScratchDir& dir) {
        testing::raise_bank_flats(dir);
        testing::write_one_link(dir);
        testing::write_wet_start(dir);
      },
      [](const ScratchDir& from, const ScratchDir& to) {
        std::filesystem::remove(to.file("RSTWD.INP"));
        std::filesystem::copy_file(from.file("RSTWD.OUT"), to.file("RSTWD.INP"));
      },
      1, false);
}

}  // namespace
}  // namespace tamo

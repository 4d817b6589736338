// Whole runs of a two-dimensional tidal flat under both drivers: a basin
// whose bed rises from 6 m below the datum at its open west end to a bank
// above high water at its east end, with wetting and drying, salinity and
// a wind, driven by a tide of 1 m for two periods, serially and on four
// threads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/balance_fixture.hpp"
#include "support/basin_deck.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::values;

struct Flat {
  bool three_level = false;
  int threads = 1;  // card 1's thread request and the run's thread count
  int kc = 3;
  int nx = 24, ny = 10;
  int steps = 1080;       // steps to a tidal period of 44712 s (a leapfrog pass spans 83 s)
  bool cohesive = false;  // one cohesive class, 20 g/m3, settling at 1e-4 m/s, over a bed of 2 layers
};

// nx x ny cells of 200 m in kc layers; bed -6 + 7 (i - 2)/(nx - 1) m plus
// 0.5 sin(j/5) m across, static depth max(1 - bed, 0.3) m (the start at
// high water); the west column an open boundary under an M2 tide of 1 m,
// its cells also the constituent boundary (salinity 0 coming in); drying
// at 0.05 m, rewetting at 0.10 m; salinity 30 (1 - (i - 2)/nx) without
// buoyancy; a wind of 5 m/s; two periods, balances on.
void write_flat(const ScratchDir& dir, const Flat& f) {
  const int nx = f.nx, ny = f.ny, steps = f.steps;
  testing::Deck d = testing::common_deck(nx, ny, f.kc, steps, 44712.0 / steps, steps, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(1, std::string("0 0 0 ") + (f.three_level ? "0" : "1") + " 0 0 " + std::to_string(f.threads) +
                       " 1 0");
  d.card_number(2, "0 -1 0 0 0 0 0 0 1 0 0");
  d.card_number(5, "0 0 0 0 1 0 0 0 0 0 0 0");
  d.card_number(7, values(2, steps, 0, 0, 1, 4, 0, 0, steps, 1, 0));
  testing::west_tidal_mouth(d, ny, f.cohesive ? "20." : "NO SEDIMENT CLASSES: LINE PASSED OVER");
  if (f.cohesive) {
    const std::string zero = "0 0 0 0 0 0 0 0 0 0";
    // Card 6: hydrodynamics, salinity and the cohesive class.
    d.card_number(6, "1 0 0 0 0 0 0 0 0 0\n1 1 0 0 0 0 0 0 0 0\n" + zero + "\n" + zero + "\n" + zero + "\n" + zero +
                         "\n1 0 0 0 0 0 0 0 0 0\n" + zero + "\n" + zero)
        .card_number(22, "0 1 0 0 0 0 0 0 0 0 0 0 0")
        .card(44, "2 0 0 0 0 1 0 2 0")
        .card(45, "0 0 0 4.0 0 0 0")
        .card(46, "0 1 0 0 0 0 0 0")
        .card(47, "1 1 0 0 0.05 0.4 0 0 0.6667 0.6667 0")
        .card(48, "0 0 0 0 0 0 0")
        .card(49, "20 1000 3.77358E-7 2.65 1E-4 0 0 0.1 1 2")
        .card(50, "4 0 0.001 0.2 0.3 1.5 2.0 0.7");
    std::string sedb = "C\nC\nC\nC\nC\nC\nC\nC\n0 0 2\n";
    for (int n = 0; n < nx * ny; ++n) sedb += "2650. 1325.\n";
    dir.write("SEDB.INP", sedb);
  }
  d.write(dir);
  std::string wser;
  for (int n = 0; n < 17; ++n) wser += "C\n";
  dir.write("WSER.INP", wser + "2 1. 0. 1. 0\n0. 5. 45.\n1.E6 5. 45.\n");
  auto bed = [nx](int i, int j) { return -6.0 + 7.0 * (i - 2) / (nx - 1) + 0.5 * std::sin(j / 5.0); };
  testing::write_cells(
      dir, nx, ny, f.kc, bed, [&](int i, int j) { return bed(i, j) + std::max(1.0 - bed(i, j), 0.3); },
      [nx](int i, int, double) { return 30.0 * (1.0 - (i - 2.0) / nx); }, 200.0);
}

// Every file of the reference run is in dir with the same bytes, apart from
// the wall-clock times of the time line and the run log, and the deck and
// its echo (the runs ask for their own thread counts).
void expect_same_files(const ScratchDir& reference, const ScratchDir& dir) {
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(reference.path())) {
    const std::string name = e.path().filename().string();
    if (name == "TIME.LOG" || name == "TAMOLOG.OUT" || name == "TAMO.INP" || name == "TAMO.OUT") continue;
    ++files;
    ASSERT_TRUE(dir.exists(name)) << name;
    EXPECT_TRUE(reference.read(name) == dir.read(name)) << name << " differs";
  }
  EXPECT_GT(files, 8);
}

// The depth of the last cell of row j at the end of the run, from the
// restart file's records of five values, one per cell in cell order (rows
// from the south), the depth first.
double last_column_depth(const ScratchDir& dir, const Flat& f, int j) {
  int n = 0;
  const int want = (j - 2) * f.nx + f.nx;  // the cell's place in cell order, from 1
  for (const std::string& line : dir.lines("RESTART.OUT")) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    if (v.size() == 5 && ++n == want) return v[0];
  }
  return -1.0;
}

// Under either driver the bank drains and the run keeps its volume over
// both periods to 1e-6 and its salt to 1e-4; the salinity stays finite (a
// value that is not finite would stop the run); four threads give the
// files of one. Under three levels the older level's outflow of a bank
// cell the drying closed once drained it below a zero depth, and the
// salinity of such a cell turned to NaN after about 70 steps. With one
// layer, the leapfrog's explicit bed friction taken at its centred level
// set the film's surface swinging until the salinity turned to NaN. With
// six layers the two-level step drained a bank cell below a zero depth
// through the faces its drying had closed, as the three-level pass once
// did, and its salinity turned to NaN after 700 steps.
//
// One test per layer count and driver, so that their runs go side by side.
class TidalFlatDrain : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(TidalFlatDrain, TheFlatDrainsWithFiniteSalinityOnAnyThreadCount) {
  const auto [kc, three] = GetParam();
  Flat f;
  f.three_level = three;
  f.kc = kc;
  ScratchDir serial("flat1");
  write_flat(serial, f);
  const testing::RunResult one = testing::run_tamo(serial, 300, 1);
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  const std::vector<std::string> book = serial.lines(three ? "BAL.OUT" : "BAL2T.OUT");
  const std::vector<std::size_t> periods = balance_test::block_starts(book);
  ASSERT_EQ(periods.size(), 2u);
  for (std::size_t b : periods) {
    EXPECT_LT(std::fabs(balance_test::block_value(book, b, " R VOL/END ER", 0)), 1e-6);
    EXPECT_LT(std::fabs(balance_test::block_value(book, b, " R VOL/END ER", 1)), 1e-4) << "salt";
  }
  EXPECT_EQ(serial.read("RESTART.OUT").find("NaN"), std::string::npos);
  // At the end the east column, 0.3 m deep at the start, has drained to
  // a film near the rewetting depth (0.10 m; the three-level passes leave
  // up to 0.102 m in the shallowest row).
  for (int j : {3, 7, 11}) EXPECT_LT(last_column_depth(serial, f, j), 0.11) << "row " << j;

  f.threads = 4;
  ScratchDir dir("flat4");
  write_flat(dir, f);
  const testing::RunResult four = testing::run_tamo(dir, 300, 4);
  ASSERT_EQ(four.status, 0) << four.out << four.err;
  expect_same_files(serial, dir);
}

INSTANTIATE_TEST_SUITE_P(TidalFlatRuns, TidalFlatDrain,
                         ::testing::Combine(::testing::Values(3, 1, 6), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return std::to_string(std::get<0>(info.param)) + "_layers_" +
                                  (std::get<1>(info.param) ? "three_levels" : "two_levels");
                         });

// The same flat under three levels with one cohesive class: the sediment
// in the water and the bed stay finite over both periods. The cohesive
// concentration of a bank cell drained below zero once turned to NaN with
// the salinity.
TEST(TidalFlatRuns, ACohesiveClassOnTheFlatStaysFinite) {
  Flat f;
  f.three_level = true;
  f.cohesive = true;
  ScratchDir dir("flatsed");
  write_flat(dir, f);
  const testing::RunResult run = testing::run_tamo(dir, 300, 1);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* name : {"RESTART.OUT", "WATRST_SED.OUT", "BEDRST_SED.OUT", "BEDRST_ELV.OUT"}) {
    ASSERT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name).find("NaN"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace tamo

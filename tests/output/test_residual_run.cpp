// A whole run of the executable with every residual output on: a closed
// lake at rest, 4 x 3 cells of 100 m in two layers, 4 m deep at salinity
// 30, averaged over periods of 4 of its 8 steps. Each family holds its
// header and one block per period, and the means are those of a lake at
// rest: salinity 30, the surface at 0 m, no residual velocity.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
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

// Cards of the residual outputs: salinity contours (layout 2), the surface,
// vectors (layout 1), a concentration and a velocity section along the
// middle row, and the residual dumps on four levels from -4 m to 0 m with
// the salinity row in mode 3 and the box slices of the whole lake.
Deck lake_with_residual_outputs() {
  Deck d = testing::common_deck(4, 3, 2, 8, 10.0, 4, "1 1 0 0 0 0 0 0 0 0");
  d.card_number(71, "0 0 1 2\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0")
      .card_number(72, "0 0 1 0")
      .card_number(73, "0 0 1 1")
      .card_number(74, "1 0 0 1 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0")
      .card_number(75, "0 3 'MIDDLE ROW'")
      .card_number(76, "0 2 3\n0 3 3\n0 4 3")
      .card_number(77, "1 0 0 1")
      .card_number(78, "0. 3 0. 'MIDDLE ROW'")
      .card_number(79, "0. 2 3\n0. 3 3\n0. 4 3")
      .card_number(80, "0 1 1 4 0 2 5 2 4 1 0. -4.")
      .card_number(81, "'U' 0 0 0. 0.\n'V' 0 0 0. 0.\n'W' 0 0 0. 0.\n'SAL' 1 3 1. 0.\n'VAR5' 0 0 0. 0.\n"
                       "'VAR6' 0 0 0. 0.\n'VAR7' 0 0 0. 0.\n'VAR8' 0 0 0. 0.\n'VAR9' 0 0 0. 0.");
  return d;
}

TEST(ResidualRun, LakeAtRestWritesEveryFamilyOncePerPeriod) {
  ScratchDir dir("residual-run");
  lake_with_residual_outputs().write(dir);
  testing::write_cells(
      dir, 4, 3, 2, [](int, int) { return -4.0; }, [](int, int) { return 0.0; },
      [](int, int, double) { return 30.0; });
  const testing::RunResult run = testing::run_tamo(dir, 120);
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  // Header lines and records per block of each family.
  struct Family {
    const char* file;
    std::size_t header, block;
  };
  const Family families[] = {
      {"RSALCNH.OUT", 3, 1 + 12},     {"RSURFCN.OUT", 3, 1 + 12},     {"RVELVCH.OUT", 3, 1 + 12},
      {"PVELVCH.OUT", 3, 1 + 12},     {"MVELVCH.OUT", 3, 1 + 12},     {"RSALCV1.OUT", 3, 1 + 3 * 2},
      {"RVISCV1.OUT", 3, 1 + 3 * 2},  {"RVEFCV1.OUT", 3, 1 + 3 * 2},  {"RVLCNV1.OUT", 3, 1 + 3 * 2},
      {"MVLCVT1.OUT", 3, 1 + 3 * 2},  {"MVLVCV1.OUT", 3, 1 + 3 * 3},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(f.file);
    const auto lines = dir.lines(f.file);
    ASSERT_EQ(lines.size(), f.header + 2 * f.block);
    EXPECT_EQ(lines[f.header].substr(0, 10), "         4");
    EXPECT_EQ(lines[f.header + f.block].substr(0, 10), "         8");
  }
  // The means of a lake at rest.
  const auto sal = dir.lines("RSALCNH.OUT");
  for (std::size_t i = 4; i < 16; ++i) {
    const auto v = testing::numbers(sal[i]);
    ASSERT_EQ(v.size(), 6u) << sal[i];
    EXPECT_NEAR(v[4], 30.0, 1e-3);
    EXPECT_NEAR(v[5], 30.0, 1e-3);
  }
  // Cell records of the two blocks: lines 4..15 and 17..28.
  const auto surface = dir.lines("RSURFCN.OUT"), mmt = dir.lines("MVELVCH.OUT");
  for (std::size_t i : {4u, 15u, 17u, 28u}) {
    const auto e = testing::numbers(surface[i]), v = testing::numbers(mmt[i]);
    ASSERT_EQ(e.size(), 5u) << surface[i];
    EXPECT_NEAR(e[4], 0.0, 1e-4);
    ASSERT_EQ(v.size(), 6u) << mmt[i];
    for (std::size_t j = 2; j < 6; ++j) EXPECT_NEAR(v[j], 0.0, 1e-3) << mmt[i];
  }

  // One dump set per period: four levels at -3.5 .. -0.5 m all inside
  // every column, salinity 30.0 throughout, the box of 4 x 3 cells.
  EXPECT_TRUE(dir.exists("RSAL3D02.ASC"));
  EXPECT_FALSE(dir.exists("RSAL3D03.ASC"));
  const auto box = dir.lines("RSAL3D01.ASC");
  ASSERT_EQ(box.size(), 4u * 3u);
  for (const std::string& l : box) EXPECT_EQ(l, "   30.0   30.0   30.0   30.0");
  for (const std::string& l : dir.lines("RCMP3D02.ASC")) EXPECT_EQ(l.substr(8), "   1 1 1 1");
  const auto dia = dir.lines("ROUT3D.DIA");
  ASSERT_GE(dia.size(), 2u);
  EXPECT_EQ(dia[0], "IAD =     4  JAD =     3");
}

}  // namespace
}  // namespace tamo

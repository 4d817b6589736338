// The split of a block of cells by where their north or south neighbours
// lie: every cell is swept once, in order, and each segment's neighbour
// index is the one the table gives; runs at one offset are found wherever
// they are long enough to pay, and the rest goes through the table. Also
// the branch-free choice the kernels keep their stores with, and the
// blocks of a team of threads.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/cells.hpp"

namespace tamo {
namespace {

struct Segment {
  bool shifted;
  int i0, i1;
};

// The segments of the split of table nb (absolute cell numbers, entry i for
// cell l0 + i), after checking that each segment gives every cell the
// neighbour of the table.
std::vector<Segment> split(const std::vector<int>& nb, int l0) {
  const NeighbourRuns runs(nb.data(), l0, static_cast<int>(nb.size()));
  std::vector<Segment> out;
  runs.each([&](auto at, int i0, int i1) {
    constexpr bool shifted = std::is_same_v<decltype(at), NeighbourRuns::Shifted>;
    for (int i = i0; i < i1; ++i) EXPECT_EQ(at(i), nb[i] - l0) << "cell " << i;
    out.push_back({shifted, i0, i1});
  });
  return out;
}

// North neighbours of a rectangular reach of rows of `row` cells from cell
// 2, the last row closed to the north (LC).
std::vector<int> reach_north(int rows, int row) {
  const int lc = 2 + rows * row;
  std::vector<int> nb;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < row; ++c) nb.push_back(r + 1 < rows ? 2 + (r + 1) * row + c : lc);
  return nb;
}

TEST(NeighbourRuns, SweepsEveryCellOnceAndReadsEachNeighbourTheTableGives) {
  struct Case {
    std::string name;
    std::vector<int> nb;
    int l0;
    std::vector<Segment> want;
  };
  std::vector<int> mixed = reach_north(3, 10);  // 30 cells: rows 0, 1 at +10, row 2 closed
  mixed[14] = 1;                                 // a land neighbour inside the second row
  std::vector<int> alternating;
  for (int i = 0; i < 20; ++i) alternating.push_back(i % 2 ? 1 : 40);
  const std::vector<Case> cases = {
      // The closed neighbour LC of the first cell of the last row lies at
      // the row's offset too, so the run takes it in.
      {"one row at one offset", reach_north(2, 20), 2, {{true, 0, 21}, {false, 21, 40}}},
      // The five cells after the land neighbour are too few for a run; the
      // closed row has one neighbour (LC), which is no constant offset.
      {"a run broken by land", mixed, 2, {{true, 0, 14}, {false, 14, 30}}},
      {"no run long enough", alternating, 2, {{false, 0, 20}}},
      {"a short block", {12, 13, 14}, 5, {{false, 0, 3}}},
      {"an empty block", {}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Segment> got = split(c.nb, c.l0);
    // Segments in order, each covering the next cells, nothing left out.
    int next = 0;
    for (const Segment& s : got) {
      EXPECT_EQ(s.i0, next);
      EXPECT_LT(s.i0, s.i1);
      next = s.i1;
    }
    EXPECT_EQ(next, static_cast<int>(c.nb.size()));
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].shifted, c.want[i].shifted) << "segment " << i;
      EXPECT_EQ(got[i].i0, c.want[i].i0) << "segment " << i;
      EXPECT_EQ(got[i].i1, c.want[i].i1) << "segment " << i;
    }
  }
}

TEST(NeighbourRuns, ABlockLongerThanTheSegmentStoreGoesThroughTheTable) {
  const std::vector<int> nb = reach_north(40, 50);  // 2000 cells, rows of 50
  const std::vector<Segment> got = split(nb, 2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].shifted);
  EXPECT_EQ(got[0].i1, 2000);
}

TEST(Pick, ChoosesBitForBitWithoutTouchingTheOtherValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(pick(true, 1.5f, nan), 1.5f);
  EXPECT_TRUE(std::isnan(pick(false, 1.5f, nan)));
  EXPECT_TRUE(std::signbit(pick(true, -0.0f, 0.0f)));
  EXPECT_FALSE(std::signbit(pick(false, -0.0f, 0.0f)));
}

// A team's blocks cover the cells once, none longer than the block size,
// and come in a multiple of the team when the cells fill more than one
// block, so a static schedule gives every thread as many blocks.
TEST(TeamBlocks, CoverTheCellsInAMultipleOfTheTeamNoneLongerThanTheBlockSize) {
  struct Case {
    int cells, threads, size;
    bool multiple;  // enough cells for a multiple of the team
  };
  const Case cases[] = {{40000, 8, 512, true}, {40000, 4, 512, true}, {3185, 4, 512, true},
                        {3185, 3, 256, true},  {3185, 1, 512, true},  {513, 8, 512, true},
                        {100, 8, 512, false},  {512, 2, 512, false}};
  for (const Case& c : cases) {
    const int hi = c.cells + 1;
    const int size = team_block_size(2, hi, c.threads, c.size);
    const int nb = cell_block_count(2, hi, size);
    EXPECT_LE(size, c.size) << c.cells << " " << c.threads;
    int next = 2;
    for (int b = 0; b < nb; ++b) {
      const CellBlock blk = cell_block(2, hi, b, size);
      EXPECT_EQ(blk.l0, next);
      EXPECT_GT(blk.n, 0);
      next += blk.n;
    }
    EXPECT_EQ(next, hi + 1) << c.cells << " " << c.threads;
    // One block's worth of cells stays one block, swept by one thread.
    if (c.threads == 1 || c.cells <= c.size) {
      EXPECT_EQ(size, c.size);
      EXPECT_EQ(nb, (c.cells + c.size - 1) / c.size);
    }
    if (c.multiple) {
      EXPECT_EQ(nb % c.threads, 0) << c.cells << " " << c.threads << " " << nb;
    }
  }
}

// A threaded sweep's blocks cover the cells once in order, none longer than
// the block size, every one but the last a whole number of vectors, and a
// static schedule gives every thread as many blocks and as many whole
// vectors of cells to within one; a serial sweep keeps blocks of the block
// size.
TEST(SweepBlocks, GiveEveryThreadAsManyBlocksAndCellsInWholeVectors) {
  struct Case {
    int cells, threads, size;
  };
  const Case cases[] = {{40000, 4, 256}, {40000, 8, 512}, {40000, 3, 256}, {3185, 4, 512}, {3185, 7, 256},
                        {4097, 15, 256}, {513, 8, 512},   {300, 15, 256},  {100, 8, 512},  {40000, 1, 256}};
  constexpr int lane = SweepBlocks::kLane;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cells) + " cells, " + std::to_string(c.threads) + " threads");
    const int hi = c.cells + 1;
    const SweepBlocks blocks = SweepBlocks::on_team(2, hi, c.threads, c.size);
    int next = 2;
    for (int b = 0; b < blocks.count; ++b) {
      const CellBlock blk = blocks[b];
      ASSERT_EQ(blk.l0, next) << b;
      EXPECT_GT(blk.n, 0) << b;
      EXPECT_LE(blk.n, c.size) << b;
      next += blk.n;
    }
    EXPECT_EQ(next, hi + 1);
    if (c.threads == 1 || c.cells <= c.size) {
      EXPECT_EQ(blocks.count, (c.cells + c.size - 1) / c.size);
      EXPECT_EQ(blocks[0].n, std::min(c.cells, c.size));
      continue;
    }
    ASSERT_EQ(blocks.count % c.threads, 0);
    const int per = blocks.count / c.threads;
    if (c.cells >= lane * c.threads * per) {
      int fewest = c.cells, most = 0;
      for (int t = 0; t < c.threads; ++t) {
        int mine = 0;
        for (int j = 0; j < per; ++j) mine += blocks[t * per + j].n;
        fewest = std::min(fewest, mine), most = std::max(most, mine);
      }
      // One vector more or less, and the sweep's last vector may be short.
      EXPECT_LT(most - fewest, 2 * lane);
      for (int b = 0; b + 1 < blocks.count; ++b) EXPECT_EQ(blocks[b].n % lane, 0) << b;
    }
  }
}

// A store formed from neighbour tables is formed again when a table moves,
// when a value in it changes or when a count changes, and only then.
TEST(TableWatch, SeesAMovedTableAChangedValueAndAChangedCount) {
  std::vector<int> north = {0, 3, 4, 1}, south = {0, 1, 1, 2};
  std::vector<int> moved = north;
  TableWatch watch;
  auto look = [&](const std::vector<int>& n, int la) {
    return watch.same({{n.data(), n.size()}, {south.data(), south.size()}}, {la, 4});
  };
  EXPECT_FALSE(look(north, 3));  // first sight
  EXPECT_TRUE(look(north, 3));
  EXPECT_FALSE(look(moved, 3));  // equal values at another place
  EXPECT_TRUE(look(moved, 3));
  moved[2] = 1;
  EXPECT_FALSE(look(moved, 3));
  EXPECT_TRUE(look(moved, 3));
  EXPECT_FALSE(look(moved, 2));
  EXPECT_TRUE(look(moved, 2));
  EXPECT_FALSE(watch.same({{moved.data(), moved.size()}}, {2, 4}));  // one table fewer
}

// Each cell's value at its own layer, bit for bit (a negative zero and a
// NaN payload kept), for runs of one layer, changing layers and a block
// shorter than a vector, and through the wide offsets where the layers
// span more floats than an int counts (only layer 1 is read there).
TEST(GatherAtLayers, ReadsEachCellAtItsOwnLayer) {
  struct Case {
    int n;
    std::ptrdiff_t stride;
    int kmax;
    int (*layer)(int);
  };
  const Case cases[] = {
      {37, 41, 4, [](int) { return 3; }},
      {37, 41, 4, [](int i) { return 1 + (i * 7) % 4; }},
      {5, 9, 2, [](int i) { return 2 - i % 2; }},
      {20, std::ptrdiff_t{1} << 30, 4, [](int) { return 1; }},
  };
  for (const Case& c : cases) {
    const std::size_t span = c.stride > 1000 ? static_cast<std::size_t>(c.n)
                                             : static_cast<std::size_t>(c.stride) * c.kmax + c.n;
    std::vector<float> field(span);
    for (std::size_t j = 0; j < span; ++j) field[j] = 0.25f * static_cast<float>(j) - 3.0f;
    field[2] = -0.0f;
    field[3] = std::bit_cast<float>(0x7fc01234u);
    std::vector<int> k(static_cast<std::size_t>(c.n));
    for (int i = 0; i < c.n; ++i) k[static_cast<std::size_t>(i)] = c.layer(i);
    std::vector<float> out(static_cast<std::size_t>(c.n), 99.0f);
    gather_at_layers(out.data(), field.data(), k.data(), c.stride, c.kmax, c.n);
    for (int i = 0; i < c.n; ++i) {
      const float want = field[static_cast<std::size_t>(i + (k[static_cast<std::size_t>(i)] - 1) * c.stride)];
      EXPECT_EQ(std::bit_cast<std::uint32_t>(out[static_cast<std::size_t>(i)]), std::bit_cast<std::uint32_t>(want))
          << "n " << c.n << " stride " << c.stride << " cell " << i;
    }
  }
}

}  // namespace
}  // namespace tamo

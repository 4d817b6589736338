// Cross-section lookup of the channel network: interpolation on the table
// segments, the inverse lookup from areas, the open-boundary areas, the
// faces and junctions, and the stop on a value beyond a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "external/channel.hpp"
#include "platform/fformat.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

struct Point {
  float z, a, p, w;
};

// Depth (m), area (m2), wetted perimeter and wind width (m) of a channel
// that widens from 10 m to 20 m at a depth of 2 m.
const std::vector<Point> kTable = {{1, 10, 5, 3}, {2, 20, 6, 4}, {4, 60, 10, 8}};

// A channel grid from the picture, every water cell given kTable in its own
// direction (unit areas across it), as the reader leaves it.
void channel_grid(const std::vector<std::string>& map) {
  testing::reset_grid_controls();
  I1DCHAN = 1;
  NJUNX = NJUNY = 0;
  testing::set_cell_map(map);
  ScratchDir dir("grid");
  ASSERT_EQ(testing::run_with_logs(dir, [] { testing::build_grid_through_setbc(); }), 0);
  const int n = static_cast<int>(kTable.size());
  NCHSEC.allocate(LC);
  for (RArr2* a : {&ZCHSEC, &ACHSECX, &BCHSECX, &CCHSECX, &ACHSECY, &BCHSECY, &CCHSECY}) a->allocate(n, LC);
  for (int L = 2; L <= LA; ++L) {
    NCHSEC(L) = n;
    const bool along_i = LCTYPE(L) == 6;
    for (int m = 1; m <= n; ++m) {
      const Point& q = kTable[static_cast<std::size_t>(m - 1)];
      ZCHSEC(m, L) = q.z;
      (along_i ? ACHSECX : ACHSECY)(m, L) = q.a;
      (along_i ? BCHSECX : BCHSECY)(m, L) = q.p;
      (along_i ? CCHSECX : CCHSECY)(m, L) = q.w;
      (along_i ? ACHSECY : ACHSECX)(m, L) = 1.0f;
      (along_i ? BCHSECY : BCHSECX)(m, L) = 1.0f;
      (along_i ? CCHSECY : CCHSECX)(m, L) = 0.0f;
    }
  }
}

int cell(int i, int j) { return LIJMAP(i, j); }

// A main channel along I with a branch along J crossing it at (3,2).
const std::vector<std::string> kCrossing = {"99799", "96669", "99799"};
// A channel along J with an east-west reach crossing it at (3,2).
const std::vector<std::string> kCrossingJ = {"99799", "96769", "99799"};

TEST(ChannelSections, DepthLookupStaysOnTheLowerSegmentAndExtrapolatesBelow) {
  channel_grid(kCrossing);
  struct Case {
    float depth, area, perimeter, wind, top;
  };
  const Case cases[] = {
      {2.0f, 20.0f, 6.0f, 4.0f, 10.0f},  // an inner point: the lower segment's top width
      {0.5f, 5.0f, 4.5f, 2.5f, 10.0f},   // below the first point: the first segment
      {3.0f, 40.0f, 8.0f, 6.0f, 20.0f},
      {4.0f, 60.0f, 10.0f, 8.0f, 20.0f},  // the last point itself
  };
  const int lx = cell(2, 2), ly = cell(3, 3);
  for (const Case& c : cases) {
    HP(lx) = HP(ly) = c.depth;
    H1P(lx) = H1P(ly) = c.depth;
    CALAREA(2);
    EXPECT_FLOAT_EQ(ACHX(lx), c.area) << c.depth;
    EXPECT_FLOAT_EQ(PCHX(lx), c.perimeter) << c.depth;
    EXPECT_FLOAT_EQ(BWCHX(lx), c.wind) << c.depth;
    EXPECT_FLOAT_EQ(BTOPCH(lx), c.top) << c.depth;
    EXPECT_FLOAT_EQ(ACHY(ly), c.area) << c.depth;
    EXPECT_FLOAT_EQ(PCHY(ly), c.perimeter) << c.depth;
    EXPECT_FLOAT_EQ(BWCHY(ly), c.wind) << c.depth;
    EXPECT_FLOAT_EQ(BTOPCH(ly), c.top) << c.depth;
    EXPECT_EQ(ACHY(lx), 1.0f);  // a cell gets its own direction only
    for (int ia : {1, 7}) {
      ACHX1(lx) = ACHY1(ly) = 0.0f;
      CALAREA(ia);
      EXPECT_FLOAT_EQ(ACHX1(lx), c.area) << c.depth << " mode " << ia;
      EXPECT_FLOAT_EQ(ACHY1(ly), c.area) << c.depth << " mode " << ia;
    }
  }
}

TEST(ChannelSections, AreaLookupInvertsTheDepthLookupAndKeepsTheWindWidths) {
  channel_grid(kCrossing);
  const float depths[] = {0.5f, 1.7f, 2.0f, 3.3f};
  int k = 0;
  for (int L = 2; L <= LA; ++L) HP(L) = depths[k++ % 4];
  ScratchDir dir("inverse");
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALAREA(2); }), 0);
  std::vector<float> h, p, w;
  for (int L = 2; L <= LA; ++L) {
    h.push_back(HP(L));
    p.push_back(LCTYPE(L) == 6 ? PCHX(L) : PCHY(L));
    w.push_back(LCTYPE(L) == 6 ? BWCHX(L) : BWCHY(L));
    HP(L) = -9.0f;
  }
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALAREA(3); }), 0);
  for (int L = 2; L <= LA; ++L) {
    const auto i = static_cast<std::size_t>(L - 2);
    EXPECT_NEAR(HP(L), h[i], 1e-5f) << L;
    EXPECT_NEAR(LCTYPE(L) == 6 ? PCHX(L) : PCHY(L), p[i], 1e-5f) << L;
  }
  // A rising area moves the depth, the perimeter and the top width, not
  // the wind width of the set-up depth.
  const int L = cell(4, 2);
  ACHX(L) = 50.0f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { CALAREA(3); }), 0);
  EXPECT_FLOAT_EQ(HP(L), 3.5f);
  EXPECT_FLOAT_EQ(PCHX(L), 9.0f);
  EXPECT_FLOAT_EQ(BTOPCH(L), 20.0f);
  EXPECT_FLOAT_EQ(BWCHX(L), w[static_cast<std::size_t>(L - 2)]);
  EXPECT_FLOAT_EQ(ACHU(L), 0.5f * (50.0f + ACHX(L - 1)));
  EXPECT_TRUE(dir.exists("CALAREA.DIA"));
  EXPECT_EQ(dir.read("CALAREA.DIA"), "");
}

TEST(ChannelSections, OpenBoundaryLookupSetsOnlyTheBoundaryAreas) {
  channel_grid(kCrossing);
  NELW = 1;
  NELN = 1;
  LELW.allocate(1);
  LELN.allocate(1);
  LELW(1) = cell(2, 2);
  LELN(1) = cell(3, 3);
  for (int L = 2; L <= LA; ++L) HP(L) = 3.0f;
  CALAREA(4);
  EXPECT_FLOAT_EQ(ACHX(cell(2, 2)), 40.0f);
  EXPECT_FLOAT_EQ(ACHY(cell(3, 3)), 40.0f);
  EXPECT_EQ(ACHX(cell(4, 2)), 1.0f);  // the start-up default
  EXPECT_EQ(PCHX(cell(2, 2)), 1.0f);
  NELW = NELN = 0;
}

// A crossing whose branch cells beyond the junction (3,2) stand at 3 m
// (north or east) and 0.5 m (south or west), the rest at 2 m, with the
// junction in the east-west list (along_i) or the north-south one.
int junction_at_crossing(bool along_i, int code) {
  channel_grid(along_i ? kCrossing : kCrossingJ);
  for (int L = 2; L <= LA; ++L) HP(L) = 2.0f;
  HP(along_i ? cell(3, 3) : cell(4, 2)) = 3.0f;
  HP(along_i ? cell(3, 1) : cell(2, 2)) = 0.5f;
  IArr1& cells = along_i ? LJUNX : LJUNY;
  IArr1& codes = along_i ? KJUNX : KJUNY;
  (along_i ? NJUNX : NJUNY) = 1;
  cells.allocate(1);
  codes.allocate(1);
  cells(1) = cell(3, 2);
  codes(1) = code;
  CALAREA(2);
  return cell(3, 2);
}

// Faces take the mean of the two cells along the channel; a junction face
// takes the branch cell's own values, for the north-south list without the
// wind width.
TEST(ChannelSections, JunctionFacesTakeTheBranchCellValues) {
  for (int code = 1; code <= 3; ++code) {
    const int L = junction_at_crossing(true, code), LN = LNCELL(L);
    const bool north = code != 2, south = code != 1;
    EXPECT_FLOAT_EQ(ACHV(LN), north ? 40.0f : 0.5f * (40.0f + 1.0f)) << code;
    EXPECT_FLOAT_EQ(PCHV(LN), north ? 8.0f : 0.5f * (8.0f + 1.0f)) << code;
    EXPECT_FLOAT_EQ(BWCHV(LN), north ? 6.0f : 0.5f * 6.0f) << code;
    EXPECT_FLOAT_EQ(ACHV(L), south ? 5.0f : 1.0f) << code;  // the junction cell's own face: untouched
    EXPECT_FLOAT_EQ(BWCHV(L), south ? 2.5f : 0.0f) << code;
    EXPECT_FLOAT_EQ(ACHU(L), 20.0f) << code;
  }
  for (int code = 1; code <= 3; ++code) {
    const int L = junction_at_crossing(false, code);
    ASSERT_EQ(LCTYPE(L + 1), 6);
    ASSERT_EQ(LCTYPE(L - 1), 6);
    const bool east = code != 2, west = code != 1;
    EXPECT_FLOAT_EQ(ACHU(L + 1), east ? 40.0f : 0.5f * (40.0f + 1.0f)) << code;
    EXPECT_FLOAT_EQ(PCHU(L + 1), east ? 8.0f : 0.5f * (8.0f + 1.0f)) << code;
    EXPECT_FLOAT_EQ(BWCHU(L + 1), 0.5f * 6.0f) << code;  // still the face mean
    EXPECT_FLOAT_EQ(ACHU(L), west ? 5.0f : 1.0f) << code;
    EXPECT_FLOAT_EQ(PCHU(L), west ? 4.5f : 1.0f) << code;
  }
  NJUNX = NJUNY = 0;
}

// A value beyond the last point stops the run before the cell is changed,
// with the cell's grid position on the console and its index in the log.
TEST(ChannelSections, ValueBeyondTheTableStopsTheRunWithTheMode) {
  for (int ia : {2, 3, 4}) {
    channel_grid(kCrossing);
    const int L = cell(4, 2);
    for (int l = 2; l <= LA; ++l) HP(l) = 1.5f;
    NELE = 1;
    LELE.allocate(1);
    LELE(1) = L;
    N = 17;
    if (ia == 3)
      ACHX(L) = 61.0f;
    else
      HP(L) = 4.01f;
    const float before = PCHX(L);
    ScratchDir dir("beyond");
    static int mode = 0;
    mode = ia;
    std::string console;
    EXPECT_NE(testing::run_with_logs(dir, [] { CALAREA(mode); }, &console), 0) << ia;
    const std::string text = " 1D CHAN ERROR N,I,J,IA = ";
    EXPECT_NE(console.find(io::fstring("(A,I10,3I5)", {text, 17, 4, 2, ia})), std::string::npos)
        << ia << ": " << console;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(io::fstring("(A,I10,3I5)", {text, 17, L, ia})), std::string::npos)
        << ia;
    EXPECT_EQ(PCHX(L), before) << ia;
    EXPECT_FALSE(dir.exists("CRASHST.OUT")) << ia;
    NELE = 0;
  }
  N = 0;
}

}  // namespace
}  // namespace tamo

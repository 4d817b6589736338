// Vertical transport filter on prepared basins: uniform flow passes, a
// linear profile keeps its interior while its end layers move a quarter of
// the way toward their neighbour, two layers, the copies across the east
// and north open boundaries, and the console report of the removed parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/internal.hpp"
#include "state/boundaries.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/sizes.hpp"
#include "state/work.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kBasin = {"99999", "9...9", "9...9", "99999"};

float filtered_u(int l, int k) { return thread_scratch().TPSCR1(l, k); }
float removed_u(int l, int k) { return thread_scratch().TPSCR1(l, 2 * NLAYM + k); }
float removed_v(int l, int k) { return thread_scratch().TPSCR1(l, 3 * NLAYM + k); }

TEST(VerticalFilter, ProfilesPassOrMoveTheirEndLayersAQuarterTowardTheirNeighbour) {
  struct Case {
    const char* what;
    std::vector<float> profile, filtered;
  };
  const Case cases[] = {
      {"one layer", {2.0f}, {2.0f}},
      {"uniform", {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {"linear", {1.0f, 2.0f, 3.0f, 4.0f}, {1.25f, 2.0f, 3.0f, 3.75f}},
      {"two layers", {1.0f, 3.0f}, {1.5f, 2.5f}},
      {"peaked", {0.0f, 4.0f, 0.0f}, {1.0f, 2.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("filtran");
    const int kc = static_cast<int>(c.profile.size());
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [&] {
                                       testing::flow_basin(kBasin, kc);
                                       NOBE = NOBN = 0;
                                       for (int l = 2; l <= LA; ++l)
                                         for (int k = 1; k <= kc; ++k) {
                                           UHDY(l, k) = c.profile[k - 1] * static_cast<float>(l);
                                           VHDX(l, k) = 0.5f;
                                         }
                                       FILTRAN();
                                       for (int l = 2; l <= LA; ++l)
                                         for (int k = 1; k <= kc; ++k) {
                                           const float f = c.filtered[k - 1] * static_cast<float>(l);
                                           EXPECT_FLOAT_EQ(filtered_u(l, k), f);
                                           EXPECT_FLOAT_EQ(removed_u(l, k), UHDY(l, k) - f);
                                           EXPECT_EQ(removed_v(l, k), 0.0f);
                                           EXPECT_EQ(UHDY(l, k), c.profile[k - 1] * static_cast<float>(l));
                                         }
                                     }),
              0);
  }
}

// The flows beyond an east and a north boundary cell are those of its own
// face, with the velocity of that face's depth and width.
TEST(VerticalFilter, EastAndNorthBoundariesCopyTheFlowOfTheCellsOwnFace) {
  ScratchDir dir("filtran");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kBasin, 2);
                                     const int le = LIJMAP(3, 2), ln = LIJMAP(2, 3);
                                     NOBE = NOBN = 1;
                                     LOBE.allocate(1);
                                     LOBN.allocate(1);
                                     LOBE(1) = le;
                                     LOBN(1) = ln;
                                     for (int k = 1; k <= 2; ++k) {
                                       UHDY(le, k) = 40.0f * k;
                                       VHDX(ln, k) = -20.0f * k;
                                     }
                                     FILTRAN();
                                     for (int k = 1; k <= 2; ++k) {
                                       EXPECT_EQ(UHDY(le + 1, k), 40.0f * k);
                                       EXPECT_FLOAT_EQ(U(le + 1, k), 40.0f * k / (HU(le) * DYFACU(le)));
                                       EXPECT_EQ(U1(le + 1, k), U(le + 1, k));
                                       const int north = LNCELL(ln);
                                       EXPECT_EQ(VHDX(north, k), -20.0f * k);
                                       EXPECT_FLOAT_EQ(V(north, k), -20.0f * k / (HV(ln) * DXFACV(ln)));
                                       EXPECT_EQ(V1(north, k), V(north, k));
                                     }
                                     NOBE = NOBN = 0;
                                   }),
            0);
}

// A linear profile of 1..3 in every U face: the bed layer loses -0.25, the
// surface layer 0.25, first found in the first water cell; the V faces
// carry nothing, so the largest stays at its start 0 with no position and
// the smallest is the 0 of the first dummy cell.
TEST(VerticalFilter, TheConsoleReportsTheLargestAndSmallestRemovedParts) {
  ScratchDir dir("filtran");
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::flow_basin(kBasin, 3);
                                     NOBE = NOBN = 0;
                                     for (int l = 2; l <= LA; ++l)
                                       for (int k = 1; k <= 3; ++k) UHDY(l, k) = static_cast<float>(k), VHDX(l, k) = 0.0f;
                                     FILTRAN();
                                   },
                                   &console),
            0);
  const std::string expect =
      "  IJKAXZMAX=         2         2         3     0.2500E+00\n\n\n"
      "  IJKAXZMIN=         2         2         1    -0.2500E+00\n\n\n"
      "  IJKAYZMAX=         0         0         0     0.0000E+00\n\n\n"
      "  IJKAYZMIN=         0         0         1     0.0000E+00\n\n\n";
  EXPECT_NE(console.find(expect), std::string::npos) << console;
}

}  // namespace
}  // namespace tamo

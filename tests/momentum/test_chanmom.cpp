// Momentum carried through sub-grid channel links on a prepared basin: no
// flow carries nothing, the donor's take goes to its open faces, the
// receiver gains what the donor loses on its own grid axes, and a donor on
// two links gives each receiver only that link's share.
#include <gtest/gtest.h>

#include <vector>

#include "momentum/momentum.hpp"
#include "state/flow.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/flow_fixture.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

// Closed basin of 7 x 5 water cells inside a ring of closed cells.
const std::vector<std::string> kBasin = {"999999999", "9.......9", "9.......9", "9.......9",
                                         "9.......9", "9.......9", "999999999"};

struct Link {
  int type, host_i, host_j, other_i, other_j;
  float q;
};

// Links of the table, one layer, every cell moving east at 0.5 m/s on axes
// east and north, the cell at (turn_i, 4) turned by 90 degrees when given;
// returns the U- and V-face terms after the exchange.
void exchange(const std::vector<Link>& links, int turn_i = 0) {
  testing::flow_basin(kBasin, 1);
  NMDCH = static_cast<int>(links.size());
  for (IArr1* a : {&ICHNTYP, &LCHNH, &LCHNU, &LCHNV}) a->allocate(NMDCH);
  for (RArr1* a : {&QCHNU, &QCHNV}) a->allocate(NMDCH);
  for (int n = 1; n <= NMDCH; ++n) {
    const Link& k = links[n - 1];
    ICHNTYP(n) = k.type;
    LCHNH(n) = LIJMAP(k.host_i, k.host_j);
    LCHNU(n) = LCHNV(n) = LIJMAP(k.other_i, k.other_j);
    QCHNU(n) = QCHNV(n) = k.q;
  }
  for (int l = 1; l <= LC; ++l) {
    U(l, 1) = l >= 2 && l <= LA ? 0.5f : 0.0f;
    V(l, 1) = 0.0f;
    EXFU(l, 1) = EXFV(l, 1) = 0.0f;
    ROTEU(l) = ROTNV(l) = 1.0f;
    ROTEV(l) = ROTNU(l) = 0.0f;
  }
  if (turn_i > 0) {
    const int l = LIJMAP(turn_i, 4);
    ROTEU(l) = ROTNV(l) = 0.0f;
    ROTEV(l) = -1.0f;  // the cell's x axis points north, its y axis west
    ROTNU(l) = 1.0f;
  }
  subgrid_channel_momentum();
  NMDCH = 0;
}

float sum_u() {
  float s = 0.0f;
  for (int l = 2; l <= LC; ++l) s += EXFU(l, 1);
  return s;
}

TEST(ChannelMomentum, LinksMoveTheDonorsMomentumToTheirReceivers) {
  testing::ScratchDir dir("chanmom");
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              // A flow of 2 m3/s carries 2 x 0.5 = 1 m4/s2 of x momentum.
              exchange({{1, 3, 4, 6, 4, 0.0f}});
              for (int l = 2; l <= LC; ++l) EXPECT_EQ(EXFU(l, 1), 0.0f) << "no flow";

              // Linked cell (6,4) donor, host (3,4) receiver, same axes:
              // each open face carries half.
              exchange({{1, 3, 4, 6, 4, 2.0f}});
              const int d = LIJMAP(6, 4), r = LIJMAP(3, 4);
              EXPECT_FLOAT_EQ(EXFU(d, 1), 0.5f);
              EXPECT_FLOAT_EQ(EXFU(d + 1, 1), 0.5f);
              EXPECT_FLOAT_EQ(EXFU(r, 1), -0.5f);
              EXPECT_FLOAT_EQ(EXFU(r + 1, 1), -0.5f);
              EXPECT_FLOAT_EQ(sum_u(), 0.0f);

              // Host (2,4) donor against the west wall: its one open face
              // takes the whole loss.
              exchange({{1, 2, 4, 5, 4, -2.0f}});
              const int w = LIJMAP(2, 4);
              EXPECT_EQ(EXFU(w, 1), 0.0f);
              EXPECT_FLOAT_EQ(EXFU(w + 1, 1), 1.0f);
              EXPECT_FLOAT_EQ(sum_u(), 0.0f);

              // A receiver turned by 90 degrees gains the eastward momentum
              // along its negative y axis (west).
              exchange({{1, 3, 4, 6, 4, 2.0f}}, 3);
              const int t = LIJMAP(3, 4);
              EXPECT_FLOAT_EQ(EXFV(t, 1), 0.5f);
              EXPECT_FLOAT_EQ(EXFV(LNCELL(t), 1), 0.5f);
              EXPECT_FLOAT_EQ(EXFU(t, 1) + EXFU(t + 1, 1), 0.0f);

              // One donor (4,4) on two links: each receiver gets its own
              // link's share, and the x momentum is conserved.
              exchange({{1, 4, 4, 2, 3, -2.0f}, {1, 4, 4, 8, 5, -2.0f}});
              const int a = LIJMAP(2, 3), b = LIJMAP(8, 5), c = LIJMAP(4, 4);
              EXPECT_FLOAT_EQ(EXFU(a + 1, 1), -1.0f);  // west wall: one open face
              EXPECT_FLOAT_EQ(EXFU(b, 1), -1.0f);      // east wall
              EXPECT_FLOAT_EQ(EXFU(c, 1) + EXFU(c + 1, 1), 2.0f);
              EXPECT_FLOAT_EQ(sum_u(), 0.0f);

              // A cell (4,4) receiving on one link and giving on another.
              exchange({{1, 4, 4, 6, 4, 2.0f}, {1, 4, 4, 2, 2, -4.0f}});
              EXPECT_FLOAT_EQ(EXFU(c, 1) + EXFU(c + 1, 1), -1.0f + 2.0f);
              EXPECT_FLOAT_EQ(sum_u(), 0.0f);
            }),
            0);
}

}  // namespace
}  // namespace tamo

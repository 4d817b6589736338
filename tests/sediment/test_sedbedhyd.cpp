// The bottom-velocity file of an outside bed model, on a row of six cells
// whose rotations send the same bottom current east, west, north and south,
// one cell at rest and one open-boundary cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/basin.hpp"
#include "sediment/sediment.hpp"
#include "state/geometry.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Every north face is a dummy cell's, at rest, so only the south
// face velocity 0.1 m/s counts: 5 cm/s at the centre (10 in the open cell).
void six_cells() {
  testing::reset_grid_controls();
  testing::set_cell_map({"......"}, 1);
  testing::build_grid_through_setbc();
  N = 10, DT = 60.0f, TUNIT = 86400.0f, TSTART = 1.0f, IDTDYN = 0;
  U.fill(0.0f);
  V.fill(0.0f);
  struct Rot {
    float eu, ev, nu, nv;
  };
  const Rot rot[] = {{0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, -1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  for (int L = 2; L <= LA; ++L) {
    const Rot& r = rot[L - 2];
    ROTEU(L) = r.eu, ROTEV(L) = r.ev, ROTNU(L) = r.nu, ROTNV(L) = r.nv;
    V(L, 1) = L == 6 ? 0.0f : 0.1f;
    PBMASK(L) = L == 7 ? 0.0f : 1.0f;
    DLAT(L) = 0.5f, DLONG(L) = 0.25f;
  }
  DLONG(7) = -0.25f;
  ISBH1ST = 1;
}

TEST(BottomVelocityFile, DirectionsSpeedsAndTheOpenBoundarySum) {
  ScratchDir dir("sedbedhyd");
  six_cells();
  ASSERT_TRUE(LNCELL(2) == 1 || LNCELL(2) == LC);
  TSOUTFAC = 86400.0f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { SEDBEDHYD(); }), 0);
  const std::string c = ".5000000E+00   .2500000E+00   ";
  EXPECT_EQ(dir.lines("SEDBED.HYD"),
            (std::vector<std::string>{
                testing::pad("BOTTOM VELOCITY OUTPUT FOR SEDIMENT BED MODEL", 80),
                "    DLAT          DLONG        UVEL     VVEL     SPD     DIR ",
                "                              (CM/S)   (CM/S)   (CM/S)  (DEG)",
                " TIME:       1.007 DAYS         ",
                c + "   5.0      0.0      5.0    90.",
                c + "  -5.0      0.0      5.0   270.",
                c + "   0.0      5.0      5.0     0.",
                c + "   0.0     -5.0      5.0   180.",
                c + "   0.0      0.0      0.0     0.",
                ".5000000E+00   ************      0.0     10.0     10.0     0.",
            }));
  // A later call appends a block under another unit label.
  TSOUTFAC = 43200.0f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { SEDBEDHYD(); }), 0);
  const std::vector<std::string> lines = dir.lines("SEDBED.HYD");
  ASSERT_EQ(lines.size(), 3u + 2u * 7u);
  EXPECT_EQ(lines[10], " TIME:       2.014 UNKNOWN UNITS");
}

}  // namespace
}  // namespace tamo

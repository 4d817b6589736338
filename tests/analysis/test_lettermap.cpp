// Letter maps in "TAMO.OUT": legend, classes of the two symbol tables,
// closed and land cells, the transposed picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis/lettermap.hpp"
#include "input/cellmap.hpp"
#include "platform/units.hpp"
#include "state/constants.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

TEST(LetterMap, PrintsTheLegendAndTheTransposedPictureOfBothSymbolTables) {
  testing::reset_grid_controls();
  testing::set_cell_map({"99999", "9...9", "9.. 9", "99999"});
  ScratchDir grid("lettermap");
  ASSERT_EQ(testing::run_with_logs(grid, [] { CELLMAP(); }), 0);
  NLETTER = 49;
  // Cells (2,2), (3,2), (2,3), (3,3), (4,3): the range 0..49 in classes of 1.
  const float values[] = {0.0f, 10.5f, 30.5f, 47.5f, 49.0f};
  for (int l = 2; l <= LA; ++l) LMAPFLD(l) = values[l - 2];
  ScratchDir dir("lettermap");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     io::Unit& out = io::get(7);
                                     out.write_line("1 DEPTHS, MODE 2");
                                     out.write_line("");
                                     out.write_line("");
                                     LETTERMAP(2);
                                     out.write_line("1 THE SAME, MODE 1");
                                     out.write_line("");
                                     out.write_line("");
                                     LETTERMAP(1);
                                   }),
            0);
  ScratchDir golden("golden");
  golden.copy_from(std::filesystem::path(TAMO_TEST_DATA) / "lettermap");
  EXPECT_EQ(dir.read("TAMO.OUT"), golden.read("TAMO.OUT"));
}

}  // namespace
}  // namespace tamo

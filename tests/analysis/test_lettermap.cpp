// Letter maps in "TAMO.OUT": legend, classes of the two symbol tables,
// closed and land cells, the transposed picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <omp.h>

#include "analysis/lettermap.hpp"
#include "input/cellmap.hpp"
#include "platform/units.hpp"
#include "state/constants.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/limits.hpp"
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

// A basin above the parallel cell count, its values on the class bounds
// and between them: the picture drawn by a team is the serial one.
TEST(LetterMap, DrawsTheSamePictureOnAnyNumberOfThreads) {
  testing::reset_grid_controls();
  std::vector<std::string> rows(72, "9" + std::string(70, '.') + "9");
  rows.front() = rows.back() = std::string(72, '9');
  testing::set_cell_map(rows);
  ScratchDir grid("lettermapwide");
  ASSERT_EQ(testing::run_with_logs(grid, [] { CELLMAP(); }), 0);
  ASSERT_GT(LA, NPARCELLS);
  NLETTER = 51;
  for (int l = 2; l <= LA; ++l) LMAPFLD(l) = 0.5f * static_cast<float>(l % 61) - 3.0f;
  auto draw = [](int threads) {
    ScratchDir dir("lettermapwide" + std::to_string(threads));
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    EXPECT_EQ(testing::run_with_logs(dir, [] { LETTERMAP(1); }), 0);
    omp_set_num_threads(before);
    return dir.read("TAMO.OUT");
  };
  const std::string serial = draw(1);
  EXPECT_NE(serial.find('Z'), std::string::npos);
  EXPECT_EQ(draw(4), serial);
}

}  // namespace
}  // namespace tamo

// The run summary: solver statistics and the tidal amplitude and phase maps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/map_listing.hpp"
#include "input/cellmap.hpp"
#include "state/constants.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// A 3 x 2 water block inside closed cells: cells (2,2), (3,2), (4,2),
// (2,3), (3,3), (4,3).
void small_basin() {
  testing::reset_grid_controls();
  testing::set_cell_map({"99999", "9...9", "9...9", "99999"});
  ScratchDir grid("runsum-grid");
  ASSERT_EQ(testing::run_with_logs(grid, [] { CELLMAP(); }), 0);
  NLETTER = 49;
  GI = 0.1019368f;
  PI = 3.1415927f;
  TREFPER = 44712.0f;
  RP = 1.8f;
  RSQMAX = 1.0E-9f;
  RSQMIN = 1000.0f;
  ITRMAX = 37;
  ITRMIN = 4;
}

std::vector<std::string> summary_listing() {
  ScratchDir dir("runsum");
  EXPECT_EQ(testing::run_with_logs(dir, [] { RUNSUMPRT(); }), 0);
  return dir.lines("TAMO.OUT");
}

TEST(RunSummary, PrintsTheSolverStatisticsInTheirLayouts) {
  small_basin();
  const std::vector<std::string> lines = summary_listing();
  const std::vector<std::string> head = {
      "1 RESULTS OF RELAX SOLUTION - RP= 1.80",
      "",
      "",
      " GLOBAL SQUARED ERROR",
      "",
      "",
      "ERRMAX =     0.1000E-08     ERRMIN =     0.1000E+04",
      "1 RESULTS OF RELAX SOLUTION - RP= 1.80",
      "",
      "",
      " ITERATIONS TO CONVERGENCE",
      "",
      "",
      "ITRMAX =   37     ITRMIN =    4",
      "1TIDAL SURFACE DISPLACEMENT AMPLITUDE IN METERS",
  };
  ASSERT_GE(lines.size(), head.size());
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
}

TEST(RunSummary, WithoutTidalAnalysisEveryCellIsInTheFirstClassOfBothMaps) {
  small_basin();
  AMCP.fill(0.0f);
  AMSP.fill(0.0f);
  const std::vector<std::string> lines = summary_listing();
  const int amp = testing::find_line(lines, "1TIDAL SURFACE DISPLACEMENT AMPLITUDE IN METERS");
  const int pha = testing::find_line(lines, "1TIDAL SURFACE DISPLACEMENT PHASE IN SEC");
  ASSERT_GE(amp, 0);
  ASSERT_GT(pha, amp);
  const testing::ListedMap a = testing::read_map(lines, amp, ICOLS);
  const testing::ListedMap p = testing::read_map(lines, pha, ICOLS);
  EXPECT_EQ(a.top, 0.0f);
  // No tide anywhere: the phase stands at 999999 rad, in seconds.
  EXPECT_NEAR(p.top, 999999.0 * 0.5 * 44712.0 / 3.1415927, 1.0E6);
  const std::vector<std::string> picture = {"****", "*AA*", "*AA*", "*AA*", "****"};
  EXPECT_EQ(a.columns, picture);
  EXPECT_EQ(p.columns, picture);
}

TEST(RunSummary, MapsAmplitudeInMetresAndUnwrappedPhaseInSeconds) {
  small_basin();
  // A 1 m tide in phase with the reference everywhere, except half a
  // period behind at (3,3) (cosine coefficient negative: phase +pi) and,
  // with 0.5 m, a quarter period ahead at (4,3) (sine coefficient negative:
  // phase -pi/2, which stays negative).
  for (int l = 2; l <= LA; ++l) {
    AMCP(l) = 1.0f / GI;
    AMSP(l) = 0.0f;
  }
  const int behind = LIJMAP(3, 3), ahead = LIJMAP(4, 3);
  AMCP(behind) = -1.0f / GI;
  AMCP(ahead) = 0.0f;
  AMSP(ahead) = -0.5f / GI;
  const std::vector<std::string> lines = summary_listing();
  const testing::ListedMap a =
      testing::read_map(lines, testing::find_line(lines, "1TIDAL SURFACE DISPLACEMENT AMPLITUDE IN METERS"), ICOLS);
  const testing::ListedMap p =
      testing::read_map(lines, testing::find_line(lines, "1TIDAL SURFACE DISPLACEMENT PHASE IN SEC"), ICOLS);
  EXPECT_NEAR(a.top, 1.0f, 1.0E-4f);
  EXPECT_NEAR(a.bottom, 0.5f, 1.0E-4f);
  // The legend prints four digits.
  EXPECT_NEAR(p.top, 44712.0f / 2.0f, 10.0f);
  EXPECT_NEAR(p.bottom, -44712.0f / 4.0f, 10.0f);
  // Amplitude: class 1 (A) at 1 m, the last class (Y) at 0.5 m.
  EXPECT_EQ(a.columns[1], "*AA*");
  EXPECT_EQ(a.columns[2], "*AA*");
  EXPECT_EQ(a.columns[3], "*AY*");
  // Phase: +TREFPER/2 in class 1 (A), -TREFPER/4 in class 49 (Y), and 0,
  // two thirds of the way down, in class 33 (Q).
  EXPECT_EQ(p.columns[1], "*QQ*");
  EXPECT_EQ(p.columns[2], "*QA*");
  EXPECT_EQ(p.columns[3], "*QY*");
}

}  // namespace
}  // namespace tamo

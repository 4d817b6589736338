// Files the two-level driver writes itself, in their layouts: the Courant
// maxima, the dried-out water, the corner weights and the volume-elevation
// line of a flat basin filled by a steady source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/setup.hpp"
#include "drivers/driver_fixture.hpp"
#include "drivers/drivers.hpp"
#include "drivers/members.hpp"
#include "output/output.hpp"
#include "state/clock.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/flow.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Three cells inside closed cells: (2,2), (3,2) and (2,3), numbered 2, 3, 4.
const std::vector<std::string> kElbow = {"9999", "9.99", "9..9", "9999"};

int steps_of_driver(const std::string& name) {
  return static_cast<int>(testing::steps_of(name).size());
}

struct RunFiles : ::testing::Test {
  void TearDown() override { reset_members(); }
};

TEST_F(RunFiles, CourantMaximaPerCellAndLayer) {
  ScratchDir dir("cflmax");
  testing::set_basin_at_rest(kElbow, 2, 0, 4);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      const float x = 0.1f * L + 0.01f * K;
      CFLU(L, K) = x;
      CFLV(L, K) = 1.0f + x;
      CFLW(L, K) = 2.0f + x;
      CFLC(L, K) = 3.0f + x;
    }
  ASSERT_EQ(testing::run_driver(dir), 0);
  // The driver clears the maxima at set-up; write the ones set here.
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) CFLU(L, K) = 0.1f * L + 0.01f * K;
  ASSERT_EQ(testing::run_with_logs(dir, [] { write_cflmax(); }), 0);
  const std::vector<std::string> expected = {
      "    2    2   0.210   0.220", "             0.000   0.000", "             0.000   0.000",
      "             0.000   0.000", "    3    2   0.310   0.320", "             0.000   0.000",
      "             0.000   0.000", "             0.000   0.000", "    2    3   0.410   0.420",
      "             0.000   0.000", "             0.000   0.000", "             0.000   0.000"};
  EXPECT_EQ(dir.lines("CFLMAX.OUT"), expected);
}

TEST_F(RunFiles, CourantMaximaOfMoreThanTwelveLayersContinueOnFurtherLines) {
  ScratchDir dir("cflmax14");
  testing::set_basin_at_rest(kElbow, 14, 0, 4);
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) {
      CFLU(L, K) = 0.5f;
      CFLV(L, K) = 1.0f;
      CFLW(L, K) = 1.5f;
      CFLC(L, K) = static_cast<float>(K);
    }
  ASSERT_EQ(testing::run_with_logs(dir, [] { write_cflmax(); }), 0);
  const auto lines = dir.lines("CFLMAX.OUT");
  ASSERT_EQ(lines.size(), 3u * 8u);
  std::string twelve_u;
  for (int i = 0; i < 12; ++i) twelve_u += "   0.500";
  EXPECT_EQ(lines[0], "    2    2" + twelve_u);
  EXPECT_EQ(lines[1], "             0.500   0.500");
  EXPECT_EQ(lines[6].substr(0, 26), "             1.000   2.000");
  EXPECT_EQ(lines[7], "            13.000  14.000");
  EXPECT_EQ(lines[8].substr(0, 10), "    3    2");
}

TEST_F(RunFiles, DriedOutWaterPerCell) {
  ScratchDir dir("dryloss");
  testing::set_basin_at_rest(kElbow, 2, 0, 4);
  IDRYOPT = -1;
  for (int L = 2; L <= LA; ++L) DRYLOSSV(L) = 1.5f * static_cast<float>(L);
  ASSERT_EQ(testing::run_driver(dir), 0);
  EXPECT_EQ(dir.lines("DRYLOSS.OUT"),
            (std::vector<std::string>{"    2    2  0.30000E+01", "    3    2  0.45000E+01",
                                      "    2    3  0.60000E+01"}));
}

TEST_F(RunFiles, ClosedFaceWeightsOfTheCornerCell) {
  ScratchDir dir("tbcor");
  testing::set_basin_at_rest(kElbow, 2, 0, 4);
  ICORNER = 1;
  for (int L = 1; L <= LC; ++L) CORNCOEF(L) = 3.0f;
  ASSERT_EQ(testing::run_driver(dir), 0);
  // Cell (2,2) is closed to the west and south: 3 / (3 + 1) on those faces.
  // (3,2) has both north and south closed and (2,3) both east and west, so
  // one pair of each keeps one half and neither is listed.
  EXPECT_EQ(dir.lines("TBCORINIT.OUT"),
            (std::vector<std::string>{"     2     2        0.750        0.250        0.750        0.250"}));
  EXPECT_FLOAT_EQ(TBCE(3), 0.75f);
  EXPECT_FLOAT_EQ(TBCN(3), 0.5f);
}

TEST_F(RunFiles, CornerReportAtEachReferencePeriod) {
  ScratchDir dir("adjstress");
  testing::set_basin_at_rest(kElbow, 2, 8, 4);
  ICORNER = 1;
  ICORNOUT = 1;
  for (int L = 1; L <= LC; ++L) CORNCOEF(L) = 3.0f;
  ASSERT_EQ(testing::run_driver(dir), 0);
  // Only (2,2) has a heavy face in both pairs; its west and south
  // neighbours are land (cell 1). At rest every stress is zero.
  const std::string zeros = "   0.00000E+00   0.00000E+00   0.00000E+00";
  const std::vector<std::string> report = {
      "      0.000     1 TIME IN DAYS AND NUMBER OF CORNERS", "CORNER    2    2" + zeros,
      "          0    0" + zeros, "          0    0" + zeros};
  std::vector<std::string> twice = report;
  twice.insert(twice.end(), report.begin(), report.end());
  EXPECT_EQ(dir.lines("ADJSTRESSE.OUT"), twice);
}

TEST_F(RunFiles, FlatBasinFilledByASteadySourceRisesByTheInflowOverItsArea) {
  ScratchDir dir("zvolbal");
  const std::vector<std::string> basin = {"99999", "9...9", "9...9", "9...9", "99999"};
  testing::set_basin_at_rest(basin, 1, 6, 100);
  IWETDRY = 1;
  ITSOUT = 1;
  NTSOUTP = 1;
  NTSOUTC = 1;
  TSOUTFAC = 1.0f;
  ASSERT_EQ(testing::run_with_logs(dir, [] { build_volume_tables(); }), 0);
  // 90 m3/s into the middle cell of nine cells of 100 m x 100 m, 2 m deep.
  members().CALQSRC = [](int) { QSUME(LIJMAP(3, 3)) = 90.0f; };
  ASSERT_EQ(testing::run_driver(dir), 0);
  EXPECT_EQ(steps_of_driver("CALPUV2TDRY"), 6);
  const auto lines = dir.lines("ZVOLBAL.OUT");
  ASSERT_EQ(lines.size(), 6u);
  const float area = 9.0E4f, v0 = 2.0f * area, belv = -2.0f;
  for (int n = 1; n <= 6; ++n) {
    const std::string& line = lines[static_cast<std::size_t>(n - 1)];
    EXPECT_FLOAT_EQ(std::stof(line.substr(2, 10)), static_cast<float>(n));
    EXPECT_NEAR(std::stof(line.substr(14, 10)), belv + (v0 + 90.0f * n) / area, 2.0E-5f) << line;
    EXPECT_NEAR(std::stof(line.substr(40, 12)), v0 + 90.0f * n, 60.0f) << line;  // E12.4
  }
}

}  // namespace
}  // namespace tamo

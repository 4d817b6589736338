// The residual writers of the period means on a 3 x 2 basin of round
// means: the horizontal contour, surface and vector files and the section
// files, record by record, over a first and a second call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "output/output.hpp"
#include "state/bed.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "output/basin.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Cells 2, 3, 4 form the south row (J = 1) and 5, 6, 7 the north row;
// static depth 4 m over a bed at -3 m, mean depth 4.5 m; cell centres at
// 100 I east and 50 J north; step 10 of 60 s after day 1.
void basin(int kc) {
  testing::reset_grid_controls();
  testing::set_cell_map({"...", "..."}, kc);
  testing::build_grid_through_geometry(testing::uniform_depth(4.0f, -3.0f));
  for (int L = 1; L <= LC; ++L) {
    DLONG(L) = 100.0f * IL(L);
    DLAT(L) = 50.0f * JL(L);
    HLPF(L) = 4.5f;
    for (int K = 1; K <= kc; ++K) {
      SALLPF(L, K) = 30.0f + K;
      DYELPF(L, K) = 2.0f * K;
      UHLPF(L, K) = 0.2f * K;
      VHLPF(L, K) = 0.1f * K;
      UCORLPF(L, K) = 0.04f * K;
      VCORLPF(L, K) = 0.02f * K;
    }
  }
  for (int k = 0; k <= 8; ++k) TRANSW(k) = 0;
  for (int k = 1; k <= 7; ++k) ICONHFMT(k) = 0, IRCONH1ST(k) = 0, IRCNV1ST(k) = 0;
  N = 10;
  DT = 60.0f;
  TUNIT = 86400.0f;
  TSTART = 1.0f;
  IDTDYN = 0;
}

// The files a call left in the directory besides the run listings.
std::vector<std::string> written_files(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string n = e.path().filename().string();
    if (n != "TAMO.OUT" && n != "TAMOLOG.OUT") names.push_back(n);
  }
  return names;
}

const std::string kTime10 = "        10      1.0069";
const std::string kTime20 = "        20      1.0139";

TEST(ResidualContours, FirstCallHeadsEveryActiveClassAndOnlyTheCalledKindGetsBlocks) {
  struct Case {
    int layout;
    std::string first_cell;  // record of cell 2 (I = 1, J = 1)
  };
  const Case cases[] = {
      {0, "   0.320000E+02  0.310000E+02"},
      {1, "    1    1   0.320000E+02  0.310000E+02"},
      {2, "    1    1   0.100000E+03  0.500000E+02  0.320000E+02  0.310000E+02"},
      {3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    basin(2);
    TRANSW(1) = TRANSW(3) = 1;
    IRCONH1ST(1) = IRCONH1ST(3) = 1;
    ICONHFMT(1) = c.layout;
    ScratchDir dir("rcnh");
    ASSERT_EQ(testing::run_with_logs(dir, [] { RCNHOUT(1, SALLPF); }), 0);
    N = 20;
    ASSERT_EQ(testing::run_with_logs(dir, [] { RCNHOUT(1, SALLPF); }), 0);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(IRCONH1ST(k), 0);
    const auto sal = dir.lines("RSALCNH.OUT");
    const std::size_t cells = c.layout <= 2 ? 6 : 0;
    ASSERT_EQ(sal.size(), 3 + 2 * (1 + cells));
    EXPECT_EQ(sal[0], testing::pad("RESIDUAL HORIZONTAL SALINITY CONTOURS", 80));
    EXPECT_EQ(sal[1], "         6         2");
    EXPECT_EQ(sal[2], "  0.0000E+00  0.9900E+02");
    EXPECT_EQ(sal[3], kTime10);
    if (cells > 0) {
      EXPECT_EQ(sal[4], c.first_cell);
    }
    EXPECT_EQ(sal[4 + cells], kTime20);
    // Dye is active but not called: its header alone. Temperature is not
    // active: no file.
    EXPECT_EQ(dir.lines("RDYECNH.OUT").size(), 3u);
    EXPECT_FALSE(dir.exists("RTEMCNH.OUT"));
  }
}

TEST(ResidualContours, ToxicFilesCarryTheFirstToxicAndItsBedValueOnceScaled) {
  basin(2);
  NTOX = 1;
  KB = 1;
  TRANSW(5) = 1;
  IRCONH1ST(5) = 1;
  for (int L = 1; L <= LC; ++L) {
    KBT(L) = 1;
    TOXBLPF(L, 1, 1) = 0.25f;
    for (int K = 1; K <= 2; ++K) TOXPFLPF(L, K, 1, 1) = 0.1f * K;
  }
  ScratchDir dir("rtox");
  ASSERT_EQ(testing::run_with_logs(dir, [] { RCNHOUT(5, DYELPF); }), 0);
  const auto tox = dir.lines("RTOXCNH.OUT");
  const auto txp = dir.lines("RTXPCNH.OUT");
  ASSERT_EQ(tox.size(), 3u + 1u + 6u);
  ASSERT_EQ(txp.size(), 3u + 1u + 6u);
  EXPECT_EQ(tox[0], testing::pad("RESIDUAL HORIZ TOXIC CONTAM CONC CONTOURS", 80));
  EXPECT_EQ(txp[0], testing::pad("RESIDUAL HORIZ TOXIC PART FRAC CONTOURS", 80));
  EXPECT_EQ(tox[2], "  0.0000E+00  0.9900E+02 -0.9900E+02");
  EXPECT_EQ(tox[4], "   0.400000E+01  0.200000E+01  0.250000E+03");
  EXPECT_EQ(txp[4], "   0.200000E+00  0.100000E+00  0.250000E+00");
  // A top bed layer outside the bed reads 0.
  KBT(2) = 3;
  ASSERT_EQ(testing::run_with_logs(dir, [] { RCNHOUT(5, DYELPF); }), 0);
  EXPECT_EQ(dir.lines("RTOXCNH.OUT")[11], "   0.400000E+01  0.200000E+01  0.000000E+00");
}

TEST(ResidualSurface, HeaderThenMeanSurfaceElevationPerCallAndCell) {
  basin(2);
  IRSURF1ST = 1;
  ScratchDir dir("rsurf");
  ASSERT_EQ(testing::run_with_logs(dir, [] { RSURFCN(); }), 0);
  N = 20;
  ASSERT_EQ(testing::run_with_logs(dir, [] { RSURFCN(); }), 0);
  const auto s = dir.lines("RSURFCN.OUT");
  ASSERT_EQ(s.size(), 3u + 2u * 7u);
  EXPECT_EQ(s[0], testing::pad("INSTANTANEOUS SURFACE ELEVATION CONTOURS", 80));
  EXPECT_EQ(s[1], "         6         1");
  EXPECT_EQ(s[2], "  0.0000E+00");
  EXPECT_EQ(s[3], kTime10);
  EXPECT_EQ(s[4], "    1    1   0.100000E+03  0.500000E+02  0.150000E+01");
  EXPECT_EQ(s[9], "    3    2   0.300000E+03  0.100000E+03  0.150000E+01");
  EXPECT_EQ(s[10], kTime20);
  EXPECT_EQ(IRSURF1ST, 0);
}

TEST(ResidualVectors, CountsAndFormsByTheSwitchAndLayout) {
  struct Case {
    int switch_value, layout;
    std::string count, first_cell;  // header count; record of cell 2 in "RVELVCH.OUT"
  };
  // Velocity form: 50 (0.4 K) / 4 = 5 K cm/s east and 2.5 K north, surface
  // layer first; face-flow form: the layer flows 100 x 0.2 K and 100 x 0.1 K,
  // bottom layer first.
  const std::string velocities = "  0.100000E+02  0.500000E+01  0.500000E+01  0.250000E+01";
  const Case cases[] = {
      {1, 0, "         6         2", velocities},
      {2, 1, "         3         2", "    1    1 " + velocities},
      {3, 2, "         3         2", "    1    1   0.100000E+03  0.500000E+02" + velocities},
      {3, 0, "         3         2", "  0.200000E+02  0.100000E+02  0.400000E+02  0.200000E+02"},
      {4, 0, "         0         2", ""},
      {1, 3, "         6         2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.switch_value) + " / " + std::to_string(c.layout));
    basin(2);
    IRVECHOUT = c.switch_value;
    IVECHFMT = c.layout;
    IRVEC1ST = 1;
    ScratchDir dir("rvec");
    ASSERT_EQ(testing::run_with_logs(dir, [] { RVECHOUT(); }), 0);
    N = 20;
    ASSERT_EQ(testing::run_with_logs(dir, [] { RVECHOUT(); }), 0);
    const auto r = dir.lines("RVELVCH.OUT");
    const auto p = dir.lines("PVELVCH.OUT");
    const auto m = dir.lines("MVELVCH.OUT");
    const std::size_t cells = c.first_cell.empty() ? 0 : 6;
    ASSERT_EQ(r.size(), 3 + 2 * (1 + cells));
    ASSERT_EQ(p.size(), r.size());
    ASSERT_EQ(m.size(), r.size());
    EXPECT_EQ(r[0], testing::pad("HORIZ EULERIAN MEAN TRANSPORT VELOCITY", 80));
    EXPECT_EQ(p[0], testing::pad("HORIZ VECTOR POTENTIAL TRANSPORT VELOCITY", 80));
    EXPECT_EQ(m[0], testing::pad("HORIZ MEAN MASS TRANSPORT VELOCITY", 80));
    EXPECT_EQ(r[1], c.count);
    EXPECT_EQ(r[2], "  0.000000E+00  0.990000E+02");
    EXPECT_EQ(r[3], kTime10);
    EXPECT_EQ(r[4 + cells], kTime20);
    if (cells == 0) continue;
    EXPECT_EQ(r[4], c.first_cell);
    // The mean mass transport is the sum of the two, value by value.
    for (std::size_t i = 4; i < r.size(); ++i) {
      if (i == 4 + cells) continue;  // the second time record
      const auto a = testing::numbers(r[i]), b = testing::numbers(p[i]), s = testing::numbers(m[i]);
      ASSERT_EQ(a.size(), s.size());
      const std::size_t lead = c.layout == 0 ? 0 : c.layout == 1 ? 2 : 4;
      for (std::size_t j = lead; j < a.size(); ++j) EXPECT_NEAR(s[j], a[j] + b[j], 1e-5 * std::abs(s[j]) + 1e-9);
    }
  }
}

TEST(ResidualVectors, CornerCellsAndCellsWithoutStaticDepthShowNoVelocity) {
  basin(1);
  IRVECHOUT = 1;
  IVECHFMT = 0;
  IRVEC1ST = 1;
  SFULLC(2) = 0.0f;
  HSTATIC(3) = 0.0f;
  ScratchDir dir("rvec0");
  ASSERT_EQ(testing::run_with_logs(dir, [] { RVECHOUT(); }), 0);
  const auto m = dir.lines("MVELVCH.OUT");
  const std::string zeros = "  0.000000E+00  0.000000E+00  0.000000E+00  0.000000E+00";
  EXPECT_EQ(m[4], zeros);
  EXPECT_EQ(m[5], zeros);
  // One layer: surface and bottom are the same layer.
  EXPECT_EQ(m[6], "  0.600000E+01  0.300000E+01  0.600000E+01  0.300000E+01");
}

// One concentration section along the south row, named "SOUTH ROW".
void contour_section() {
  NCNVSEC = 1;
  NCNVCELL.allocate(1);
  NCNVCELL(1) = 3;
  CNVSECNM = {"SOUTH ROW"};
  ICNVSEC.allocate(3, 1);
  JCNVSEC.allocate(3, 1);
  for (int m = 1; m <= 3; ++m) ICNVSEC(m, 1) = m, JCNVSEC(m, 1) = 1;
}

TEST(ResidualSections, SalinityAndBothDiffusivitiesPerLayer) {
  struct Case {
    int kc;
    std::string zz, sal, vis, vef;
  };
  // Interfaces k hold ABLPF = 0.001 k and ABSALLPF = -0.01 k; the mean
  // depth is 4.5 m, so 5000 x 4.5 x 0.001 = 22.5 per unit of k.
  const Case cases[] = {
      {1, "  0.5000E+00", "  0.3100E+02", "  0.2250E+02", "  0.5000E+00"},
      {2, "  0.2500E+00  0.7500E+00", "  0.3100E+02  0.3200E+02", "  0.2250E+02  0.2250E+02",
       "  0.5000E+00  0.5000E+00"},
      {3, "  0.1667E+00  0.5000E+00  0.8333E+00", "  0.3100E+02  0.3200E+02  0.3300E+02",
       "  0.2250E+02  0.6750E+02  0.4500E+02", "  0.5000E+00  0.1500E+01  0.1000E+01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kc);
    basin(c.kc);
    contour_section();
    for (int L = 1; L <= LC; ++L)
      for (int k = 1; k <= std::max(c.kc - 1, 1); ++k) ABLPF(L, k) = 0.001f * k, ABSALLPF(L, k) = -0.01f * k;
    IRCNVOUT(1) = 1;
    IRCNV1ST(1) = 1;
    ScratchDir dir("rcv");
    ASSERT_EQ(testing::run_with_logs(dir, [] { RCVOUT(1); RCVOUT(2); }), 0);
    N = 20;
    ASSERT_EQ(testing::run_with_logs(dir, [] { RCVOUT(1); }), 0);
    EXPECT_EQ(IRCNV1ST(1), 0);
    const std::string cell = "    1    1   0.100000E+03  0.500000E+02  0.500000E+00  0.400000E+01";
    struct File {
      const char* name;
      const char* title;
      const std::string& values;
    };
    for (const File& f : {File{"RSALCV1.OUT", "RESIDUAL SALINITY CONTOURS", c.sal},
                          File{"RVISCV1.OUT", "RESIDUAL VERTICAL DIFFUSIVITY CONTOURS", c.vis},
                          File{"RVEFCV1.OUT", "FLUX AVG RESID VERT DIFF CONTOURS", c.vef}}) {
      SCOPED_TRACE(f.name);
      const auto lines = dir.lines(f.name);
      ASSERT_EQ(lines.size(), 3u + 2u * (1u + 3u * 2u));
      EXPECT_EQ(lines[0], testing::pad(f.title, 40) + "  " + testing::pad("SOUTH ROW", 20));
      EXPECT_EQ(lines[1], "         3         " + std::to_string(c.kc));
      EXPECT_EQ(lines[2], c.zz);
      EXPECT_EQ(lines[3], kTime10);
      EXPECT_EQ(lines[4], cell);
      EXPECT_EQ(lines[5], f.values);
      EXPECT_EQ(lines[10], kTime20);
    }
  }
  // The kinds without residual section files write nothing.
  ScratchDir none("rcv2");
  ASSERT_EQ(testing::run_with_logs(none, [] { for (int k : {2, 3, 4}) RCVOUT(k); }), 0);
  EXPECT_TRUE(written_files(none).empty());
}

// One velocity section along the south row at the angle given.
void velocity_section(float angle) {
  NVCNVSEC = 1;
  NVCNVCELL.allocate(1);
  NVCNVCELL(1) = 3;
  VCNVANG.allocate(1);
  VCNVANG(1) = angle;
  VCNVSECNM = {"ALONG SOUTH"};
  IVCNVSEC.allocate(3, 1);
  JVCNVSEC.allocate(3, 1);
  for (int m = 1; m <= 3; ++m) IVCNVSEC(m, 1) = m, JVCNVSEC(m, 1) = 1;
}

TEST(ResidualSections, NormalTangentialAndVerticalVelocitiesOfTheThreeKinds) {
  struct Case {
    float angle;
    double normal, tangent;  // of the Eulerian residual in layer K, per unit of K (cm/s)
  };
  // With a mean depth of 4 m: 50 (0.4 K) / 4 = 5 K along I, 2.5 K along J;
  // the correction transports are a fifth of these.
  for (const Case c : {Case{0.0f, 5.0, 2.5}, Case{90.0f, 2.5, -5.0}}) {
    SCOPED_TRACE(c.angle);
    basin(2);
    velocity_section(c.angle);
    for (int L = 1; L <= LC; ++L) {
      HLPF(L) = 4.0f;
      WLPF(L, 1) = 0.002f;
      WCORLPF(L, 1) = 0.0004f;
    }
    IRVCNVOUT = 1;
    IRVCNV1ST = 1;
    ScratchDir dir("rvl");
    ASSERT_EQ(testing::run_with_logs(dir, [] { RVLCNVOUT(); }), 0);
    N = 20;
    ASSERT_EQ(testing::run_with_logs(dir, [] { RVLCNVOUT(); }), 0);
    EXPECT_EQ(IRVCNV1ST, 0);
    const char* stems[9] = {"RVLCNV", "PVLCNV", "MVLCNV", "RVLCVT", "PVLCVT", "MVLCVT", "RVLVCV", "PVLVCV", "MVLVCV"};
    const char* titles[9] = {"NORMAL ERT VELOCITY CONTOURS",    "NORMAL VPT VELOCITY CONTOURS",
                             "NORMAL MMT VELOCITY CONTOURS",    "TANGENTIAL ERT VELOCITY CONTOURS",
                             "TANGENTIAL VPT VELOCITY CONTOURS", "TANGENTIAL MMT VELOCITY CONTOURS",
                             "TANGENTIAL ERT VELOCITY VECTORS", "TANGENTIAL VPT VELOCITY VECTORS",
                             "TANGENTIAL MMT VELOCITY VECTORS"};
    const double factor[3] = {1.0, 0.2, 1.2};  // ERT, VPT, MMT
    for (int f = 0; f < 9; ++f) {
      SCOPED_TRACE(stems[f]);
      const auto lines = dir.lines(std::string(stems[f]) + "1.OUT");
      const std::size_t per_cell = f < 6 ? 2 : 3;
      ASSERT_EQ(lines.size(), 3 + 2 * (1 + 3 * per_cell));
      EXPECT_EQ(lines[0], testing::pad(titles[f], 40) + "  " + testing::pad("ALONG SOUTH", 20));
      EXPECT_EQ(lines[1], "         3         2");
      EXPECT_EQ(lines[3], kTime10);
      EXPECT_EQ(lines[4], "    1    1   0.100000E+03  0.500000E+02  0.000000E+00  0.400000E+01");
      const double per_k = (f < 3 ? c.normal : c.tangent) * factor[f % 3];
      const auto v = testing::numbers(lines[5]);
      ASSERT_EQ(v.size(), 2u);
      for (int K = 1; K <= 2; ++K) EXPECT_NEAR(v[K - 1], per_k * K, 1e-5) << K;
      if (f >= 6) {
        // 50 times the sum of the bed-side and surface-side interfaces.
        const auto w = testing::numbers(lines[6]);
        for (double x : w) EXPECT_NEAR(x, 0.1 * factor[f % 3], 1e-7);
      }
      EXPECT_EQ(lines[4 + 3 * per_cell], kTime20);
    }
  }
}

TEST(ResidualSections, NoSectionsCreateNoFileButClearTheFlags) {
  basin(2);
  NCNVSEC = 0;
  NVCNVSEC = 0;
  IRCNV1ST(6) = 1;
  IRVCNV1ST = 1;
  ScratchDir dir("rnone");
  ASSERT_EQ(testing::run_with_logs(dir, [] { RCVOUT(6); RVLCNVOUT(); }), 0);
  EXPECT_EQ(IRCNV1ST(6), 0);
  EXPECT_EQ(IRVCNV1ST, 0);
  EXPECT_TRUE(written_files(dir).empty());
}

}  // namespace
}  // namespace tamo

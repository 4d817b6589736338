// Defaults of the global state, cell coordinates and orientation, corner
// coefficients, food-chain zones and field angles, depth smoothing and the
// bottom-elevation listing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "control/depthsmooth.hpp"
#include "control/setup.hpp"
#include "input/cellgeom.hpp"
#include "input/cellmap.hpp"
#include "state/bed.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "state/series.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Three open cells in a closed ring. CELLMAP numbers them 2 to 4, at (2,2), (3,2) and (4,2);
// indices 1 and LC are dummy cells. Many literal cell indices below depend on this shape.
const std::vector<std::string> kRow = {"99999", "9...9", "99999"};

// Cell map and default sizes with 2 m depth over a bottom at -2 m, then
// `more`, then AINIT.
int with_defaults(const ScratchDir& dir, const std::vector<std::string>& map, int kc,
                  const std::function<void()>& more) {
  testing::set_cell_map(map, kc);
  // The callable given to run_with_logs captures nothing, so the extra set-up reaches it through
  // this static. It is reassigned on every call, so one test's hook cannot leak into the next, and
  // an empty one is skipped.
  static std::function<void()> hook;
  hook = more;
  return testing::run_with_logs(dir, [] {
    CELLMAP();
    set_default_cell_sizes();
    for (int l = 1; l <= LC; ++l) {
      HSTATIC(l) = 2.0f;
      // Each cell gets its own bottom, such as -5 m for cell 3, so a value copied from a neighbour
      // can be told from one left unchanged.
      BELV(l) = -2.0f - static_cast<float>(l);
    }
    // The hook has to run here: after the default sizes, which would overwrite its cell widths,
    // and before AINIT, whose results are to reflect or replace what it sets.
    if (hook) hook();
    AINIT();
  });
}

TEST(Defaults, DepthsAtEveryLevelAndTheSurfacePotential) {
  testing::reset_grid_controls();
  SURFINIT = 0.5f;
  ScratchDir dir("ainit");
  ASSERT_EQ(with_defaults(dir, kRow, 1, {}), 0);
  const int l = 3;
  // The static depth of 2 m plus SURFINIT of 0.5 m gives 2.5 m, and the present, older and
  // water-quality depths all have to agree on it.
  EXPECT_FLOAT_EQ(HP(l), 2.5f);
  EXPECT_FLOAT_EQ(H2P(l), 2.5f);
  EXPECT_FLOAT_EQ(HPWQ1(l), 2.5f);
  EXPECT_FLOAT_EQ(HU(l), 2.5f);
  EXPECT_FLOAT_EQ(H1V(l), HSTATV(l) + 0.5f);
  EXPECT_FLOAT_EQ(RHP(l), 1.0f / 2.5f);
  // With a bottom of -5 m in cell 3 this is G times -3. The potential is built from the static
  // depth, so the 0.5 m of SURFINIT does not enter it.
  EXPECT_FLOAT_EQ(P(l), G * (2.0f + BELV(l)));
  EXPECT_FLOAT_EQ(P1(l), P(l));
  // Dummy cells: uniform sizes, minimum depth, bottoms of their neighbours.
  EXPECT_FLOAT_EQ(DXCELL(1), DXCON);
  EXPECT_FLOAT_EQ(DYFACV(LC), DYCON);
  EXPECT_FLOAT_EQ(HSTATIC(1), DEPMIN);
  EXPECT_FLOAT_EQ(CELLAREA(LC), DXCON * DYCON);
  // Before AINIT cell 1 had a bottom of -3 m and cell 2 one of -4 m, so equality shows that AINIT
  // overwrote the dummy cell.
  EXPECT_FLOAT_EQ(BELV(1), BELV(2));
  EXPECT_FLOAT_EQ(BELV(LC), BELV(LA));
  EXPECT_EQ(IVEGTYP(1), 1);
  // Face static depths: volume-weighted means of the two cells.
  EXPECT_FLOAT_EQ(HSTATU(3), 2.0f);
  EXPECT_FLOAT_EQ(HSTATV(3), 0.5f * (2.0f + DEPMIN));  // south of row 2 is the dummy cell
  // Switches open, orientation along the grid axes.
  EXPECT_EQ(SUB(l) + SVB(l) + SWVEL(l) + PBMASK(l) + SMOMV3(l), 5.0f);
  EXPECT_EQ(ROTEU(l), 1.0f);
  EXPECT_EQ(ROTNU(l), 0.0f);
  EXPECT_TRUE(WETMASK(l));
  EXPECT_EQ(KGVCP(l), 1);
}

TEST(Defaults, OneLayerTurbulenceAtTheInterfaces) {
  testing::reset_grid_controls();
  // The three minima differ by orders of magnitude, so a value stored in the wrong array fails the
  // exact comparisons below.
  QQMIN = 1e-8f;
  QQLMIN = 1e-12f;
  TLENMIN = 1e-4f;
  ScratchDir dir("ainit");
  ASSERT_EQ(with_defaults(dir, kRow, 1, {}), 0);
  for (int l = 1; l <= LC; ++l) {
    EXPECT_EQ(QQLEN(l, 1), QQLMIN);
    EXPECT_EQ(QQLEN2(l, 1), QQLMIN);
    EXPECT_EQ(TURBLEN(l, 1), TLENMIN);
    EXPECT_EQ(QQLEN(l, 0), 0.0f);
    EXPECT_EQ(TURBLEN(l, 0), 0.0f);
    EXPECT_EQ(QQ(l, 0), QQMIN);
    EXPECT_EQ(AV(l, 1), AVBKG);
    EXPECT_FLOAT_EQ(RAVU(l, 1), 1.0f / AVBKG);
  }
}

TEST(Defaults, SandWithoutCohesiveClassesTakesTheFirstInitialConcentration) {
  testing::reset_grid_controls();
  NSED = 0;
  NSND = 1;
  SEDCON0.allocate(1);
  SEDCON0(1) = 25.0f;
  ScratchDir dir("ainit");
  ASSERT_EQ(with_defaults(dir, kRow, 2, {}), 0);
  // The arrays are indexed by cell, layer and class. With NSED = 0 the sand class is number 1, and
  // its concentration has to appear both in the SED arrays and in the sand's own SND arrays.
  EXPECT_EQ(SED(3, 2, 1), 25.0f);
  EXPECT_EQ(SED1(3, 1, 1), 25.0f);
  EXPECT_EQ(SND(3, 2, 1), 25.0f);
  EXPECT_EQ(SND1(1, 1, 1), 25.0f);
  EXPECT_FLOAT_EQ(SEDAUX(3, 1), 172.0f * 25.0f / (0.0004f * 0.00008f));
  EXPECT_EQ(SEDAUX3(3, 2), 0.00008f);
  // The state is global and outlives the test, so the class count and the array set here are taken
  // back before other tests run.
  NSND = 0;
  SEDCON0.deallocate();
}

TEST(Defaults, OrganicCarbonFollowsTheToxicPartitioning) {
  testing::reset_grid_controls();
  ScratchDir dir("ainit");
  // No toxics: no carbon, particulate fractions 1, whatever was read.
  NSED = 1;
  // The hook fills DOCW with 3 before AINIT runs, so the zero expected below proves that AINIT
  // clears a value already present rather than finding it zero.
  ASSERT_EQ(with_defaults(dir, kRow, 1, [] { DOCW.fill(3.0f); }), 0);
  EXPECT_EQ(DOCW(3, 1), 0.0f);
  EXPECT_EQ(POCB(3, 1), 0.0f);
  EXPECT_EQ(FPOCW(3, 1, 1), 1.0f);
  EXPECT_EQ(FPOCB(2, 1, 1), 1.0f);
  // One toxic with carbon-based sorption and class fractions.
  testing::reset_grid_controls();
  NSED = 1;
  NTOX = 1;
  KB = 1;
  ITXPOPT.allocate(1);
  ITXPOPT(1) = 1;
  TXDEFW.allocate(1, 1);
  TXDEFW(1, 1) = 0.3f;
  TOXCON0.allocate(1);
  TOXCON0(1) = 4.0f;
  IPOCWC = 2;
  IDOCWC = 0;
  DOCWC0 = 1.5f;
  // DOCW comes from the constant DOCWC0 of 1.5, while POCW keeps the zero set by the hook. The
  // fraction 0.3 is the entry of TXDEFW for this class and toxic.
  ASSERT_EQ(with_defaults(dir, kRow, 1, [] { POCW.fill(0.0f); }), 0);
  EXPECT_FLOAT_EQ(FPOCW(3, 1, 1), 0.3f);
  EXPECT_EQ(POCW(3, 1), 0.0f);
  EXPECT_FLOAT_EQ(DOCW(2, 1), 1.5f);
  EXPECT_EQ(TOX(3, 1, 1), 4.0f);
  NTOX = 0;
  IPOCWC = 0;
}

TEST(Defaults, CoordinatesFromTheGridMapAndTheGroundwaterBottom) {
  testing::reset_grid_controls();
  CDLAT1 = 40.0f, CDLAT2 = 0.5f, CDLAT3 = 3.0f;
  CDLON1 = -70.0f, CDLON2 = 1.0f, CDLON3 = 0.0f;
  IGWATER = 0;
  GWINIVAL = 3.0f;
  ScratchDir dir("ainit");
  std::vector<std::string> map(13, "999");
  map[0] = "9.9";  // row 13: the cell (2,13)
  ASSERT_EQ(with_defaults(dir, map, 1, {}), 0);
  EXPECT_EQ(GWINIVAL, 0.0f);
  const int l = LIJMAP(2, 13);
  // The row gives 13 * 0.5 + 3 = 9.5 minutes, or 40.15833 degrees. The tolerance is a few float
  // steps at this size, and only about one step at the longitude of 70.
  EXPECT_NEAR(DLAT(l), 40.0f + (13.0f * 0.5f + 3.0f) / 60.0f, 1e-5f);
  EXPECT_NEAR(DLONG(l), -70.0f + 2.0f / 60.0f, 1e-5f);
  EXPECT_EQ(BELAGW(l), BELV(l));
  CDLAT1 = CDLAT2 = CDLAT3 = CDLON1 = CDLON2 = 0.0f;
}

TEST(Defaults, ChannelConnectionLengths) {
  testing::reset_grid_controls();
  ScratchDir dir("ainit");
  NMDCH = 3;
  for (IArr1* a : {&ICHNTYP, &LCHNH, &LCHNU, &LCHNV}) a->allocate(3);
  CHNLEN.allocate(3);
  CHNDRY.allocate(3);
  // The widths are set in the hook because set_default_cell_sizes would otherwise replace them.
  // Connections 1 and 2 are of type 1 and use DYCELL and LCHNU; connection 3 is of type 2 and uses
  // DXCELL and LCHNV.
  ASSERT_EQ(with_defaults(dir, kRow, 1, [] {
              DYCELL(2) = 40.0f;
              DYCELL(3) = 20.0f;
              DXCELL(4) = 30.0f;
              ICHNTYP(1) = 1, LCHNH(1) = 2, LCHNU(1) = 3, CHNLEN(1) = -1.0f, CHNDRY(1) = -1.0f;
              ICHNTYP(2) = 1, LCHNH(2) = 2, LCHNU(2) = 3, CHNLEN(2) = 30.0f, CHNDRY(2) = 0.2f;
              ICHNTYP(3) = 2, LCHNH(3) = 2, LCHNV(3) = 4, CHNLEN(3) = 30.0f, CHNDRY(3) = 0.2f;
            }),
            0);
  // Negative entries ask for defaults: the length becomes 10 m and the dry depth HWETTH.
  EXPECT_FLOAT_EQ(CHNLEN(1), 10.0f);
  EXPECT_FLOAT_EQ(CHNDRY(1), HWETTH);
  // A given length is shortened by half the width of the channel cell: 30 - 0.5 * 20 = 20 here,
  // and 30 - 0.5 * 30 = 15 for connection 3. The given dry depth of 0.2 is kept.
  EXPECT_FLOAT_EQ(CHNLEN(2), 20.0f);
  EXPECT_FLOAT_EQ(CHNDRY(2), 0.2f);
  EXPECT_FLOAT_EQ(CHNLEN(3), 15.0f);
  NMDCH = 0;
}

// ---- Cell coordinates and orientation ----------------------------------------

int coordinates(const ScratchDir& dir, std::string* console = nullptr) {
  testing::set_cell_map(kRow);
  return testing::run_with_logs(
      dir,
      [] {
        CELLMAP();
        set_default_cell_sizes();
        HSTATIC.fill(2.0f);
        AINIT();
        set_cell_coordinates();
      },
      console);
}

TEST(Coordinates, RecordsBecomeExactRotationsOfTheMeanAngle) {
  testing::reset_grid_controls();
  ScratchDir dir("lxly");
  ILXLY = 1;
  LVC = 3;
  ICORVAR = 1;
  dir.write("LXLY.INP", "h\nh\nh\nh\n"
                        "2 2 10.5 20.25 1 0 0 1 0.9 1.1E-4\n"
                        "3 2 11 21 1 -0.2 0 1 1 1.2E-4\n"
                        "4 2 12 22 -1 0.001 0.001 -1 1 1.3E-4\n");
  ASSERT_EQ(coordinates(dir), 0);
  EXPECT_FLOAT_EQ(ROTEU(2), 1.0f);
  EXPECT_FLOAT_EQ(ROTEV(2), 0.0f);
  // In record 2 one axis is turned by atan2(0.2, 1) = 0.1974 and the other by 0, so the mean angle
  // is 0.0987. The raw components -0.2 and 0 are replaced by -sin and +sin of that mean, which
  // makes the matrix a true rotation.
  const float theta = 0.5f * std::atan2(0.2f, 1.0f);
  EXPECT_NEAR(theta, 0.0987f, 1e-4f);
  EXPECT_FLOAT_EQ(ROTNU(3), std::sin(theta));
  EXPECT_FLOAT_EQ(ROTEV(3), -std::sin(theta));
  // Angles either side of the wrap at pi average to 0.
  EXPECT_NEAR(ROTEU(4), 1.0f, 1e-6f);
  EXPECT_NEAR(ROTNU(4), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(WINDFAC(2), 0.9f);
  EXPECT_FLOAT_EQ(CORIOLIS(4), 1.3e-4f);
  EXPECT_FLOAT_EQ(CORIOLIS(1), CORIOLIS(2));
  EXPECT_FLOAT_EQ(CORIOLIS(LC), CORIOLIS(LA));
  EXPECT_EQ(dir.lines("NEWLXLY.INP")[0],
            "    2    2     10.5000     20.2500   1.0000000   0.0000000   0.0000000   1.0000000"
            "   0.9000000   0.0001100");
}

TEST(Coordinates, ListingsAreWrittenWithoutTheFile) {
  testing::reset_grid_controls();
  ScratchDir dir("lxly");
  ASSERT_EQ(coordinates(dir), 0);
  EXPECT_EQ(dir.read("LIJMAP.OUT"),
            "         2         2         2      0.00\n"
            "         3         3         2      0.00\n"
            "         4         4         2      0.00\n");
  const auto lines = dir.lines("NEWLXLY.INP");
  ASSERT_EQ(lines.size(), 3u);
  // Two indices of 5 characters, two coordinates of 12 and five further fields of 12. The line
  // checked in the test with ICORVAR = 1 has a sixth such field, the Coriolis value.
  EXPECT_EQ(lines[2].size(), 10u + 24u + 60u);
  EXPECT_EQ(CORIOLIS(2), 0.0f);
}

TEST(Coordinates, FaultsOfTheFileGoToTheConsoleOnly) {
  struct Case {
    const char* text;
    const char* message;
  };
  // LVC is 2 in each case. The first file has a letter in a numeric field, the second ends after
  // one record, and the third names cell (1,1), which lies on the closed ring.
  const Case cases[] = {
      {"h\nh\nh\nh\n2 2 1 1 1 0 0 1 x\n", "  READ ERROR FOR FILE LXLY.INP "},
      {"h\nh\nh\nh\n2 2 1 1 1 0 0 1 1\n", "  READ ERROR FOR FILE LXLY.INP "},  // one record short
      {"h\nh\nh\nh\n2 2 1 1 1 0 0 1 1\n1 1 1 1 1 0 0 1 1\n", "RECORD 2 OF FILE LXLY.INP"},
  };
  for (const Case& c : cases) {
    testing::reset_grid_controls();
    ScratchDir dir("lxly");
    ILXLY = 1;
    LVC = 2;
    dir.write("LXLY.INP", c.text);
    std::string console;
    EXPECT_NE(coordinates(dir, &console), 0);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    // Read errors must not appear in the log file. The message naming a record is left out of this
    // check.
    if (std::string(c.message).find("READ ERROR") != std::string::npos)
      EXPECT_EQ(dir.read("TAMOLOG.OUT").find("READ ERROR"), std::string::npos);
  }
}

// ---- Corner coefficients, food-chain zones, field angles -----------------------

int corners(const ScratchDir& dir, std::string* console = nullptr) {
  testing::set_cell_map(kRow);
  return testing::run_with_logs(
      dir,
      [] {
        CELLMAP();
        read_corner_zone_angle_inputs();
      },
      console);
}

TEST(CornerZonesAngles, CornerCoefficientOptions) {
  struct Case {
    int icorner;
    const char* file;
    float expect[3];
  };
  // The three expected values belong to cells 2, 3 and 4. Option 2 starts from CORNDEF and
  // overrides the listed cells; cell 3 is listed twice and the later 0.9 wins. A count of 0 is
  // valid and leaves the default everywhere.
  const Case cases[] = {
      {0, nullptr, {0, 0, 0}},
      {1, nullptr, {0.3f, 0.3f, 0.3f}},
      {2, "h\nh\nh\nh\n0\n", {0.3f, 0.3f, 0.3f}},
      {2, "h\nh\nh\nh\n2\n3 2 0.7\n3 2 0.9\n", {0.3f, 0.9f, 0.3f}},
  };
  for (const Case& c : cases) {
    testing::reset_grid_controls();
    ICORNER = c.icorner;
    CORNDEF = 0.3f;
    ScratchDir dir("corner");
    if (c.file) dir.write("CORNERC.INP", c.file);
    ASSERT_EQ(corners(dir), 0) << c.icorner;
    for (int l = 2; l <= LA; ++l) EXPECT_FLOAT_EQ(CORNCOEF(l), c.expect[l - 2]) << c.icorner;
  }
}

TEST(CornerZonesAngles, FoodChainZonesAndFieldAngles) {
  testing::reset_grid_controls();
  IFOODCH = 1;
  // The angle file is read when both this switch and SFBPAR6 are on.
  TRANSW(4) = 1;
  SFBPAR6 = 1;
  ScratchDir dir("zones");
  dir.write("FOODCHAIN.INP", "h\nh\nh\nh\n2\n2 2 4\n4 2 7\n");
  // Unlike the other files, this one has no header lines and no count: it holds one record per
  // open cell, in any order.
  dir.write("FLDANG.INP", "4 2 90 0\n2 2 45 180\n3 2 0 -90\n");
  ASSERT_EQ(corners(dir), 0);
  EXPECT_EQ(FCZONE(2), 4);
  // Cell 3 is not listed in the zone file and stays in zone 0.
  EXPECT_EQ(FCZONE(3), 0);
  EXPECT_EQ(FCZONE(4), 7);
  // Degrees are converted with the rounded factor 0.0174533, so 90 gives 1.570797. The difference
  // from pi/2 is larger than EXPECT_FLOAT_EQ tolerates, so a more exact factor would fail here.
  EXPECT_FLOAT_EQ(FLDANG1(4), 1.570797f);
  EXPECT_FLOAT_EQ(FLDANG2(2), 180.0f * 0.0174533f);
  EXPECT_FLOAT_EQ(FLDANG2(3), -1.570797f);
  TRANSW(4) = 0;
}

TEST(CornerZonesAngles, FilesThatAreNotSwitchedOnAreNotOpened) {
  testing::reset_grid_controls();
  TRANSW(4) = 1;
  // One of the two angle switches is off, and ICORNER = 1 needs just the default coefficient. None
  // of the files exists, so success shows they are not required, and the loop below that none was
  // created.
  SFBPAR6 = 0;
  ICORNER = 1;
  ScratchDir dir("zones");
  ASSERT_EQ(corners(dir), 0);
  for (const char* f : {"CORNERC.INP", "FOODCHAIN.INP", "FLDANG.INP"}) EXPECT_FALSE(dir.exists(f));
  TRANSW(4) = 0;
}

TEST(CornerZonesAngles, FaultsStop) {
  struct Case {
    const char* what;
    int icorner, ifoodch, angles;
    const char* file;
    const char* text;
    const char* message;
  };
  // Cell (1,2) is on the closed ring. The zone file announces three records but holds one. The
  // angle file has no count, so two records for three open cells are what makes it short.
  const Case cases[] = {
      {"missing corner file", 2, 0, 0, nullptr, nullptr, "CORNERC.INP WAS NOT FOUND"},
      {"corner record on a closed cell", 2, 0, 0, "CORNERC.INP", "h\nh\nh\nh\n1\n1 2 0.5\n",
       "RECORD 1 OF FILE CORNERC.INP"},
      {"short zone file", 0, 1, 0, "FOODCHAIN.INP", "h\nh\nh\nh\n3\n2 2 1\n",
       "END OF FILE WHILE READING FILE FOODCHAIN.INP"},
      {"letter in an angle", 0, 0, 1, "FLDANG.INP", "2 2 a 0\n", "  READ ERROR FOR FILE FLDANG.INP "},
      {"angle file one record short", 0, 0, 1, "FLDANG.INP", "2 2 1 0\n3 2 1 0\n",
       "  READ ERROR FOR FILE FLDANG.INP "},
  };
  for (const Case& c : cases) {
    testing::reset_grid_controls();
    ICORNER = c.icorner;
    IFOODCH = c.ifoodch;
    TRANSW(4) = c.angles;
    SFBPAR6 = c.angles;
    ScratchDir dir("zones");
    if (c.file) dir.write(c.file, c.text);
    std::string console;
    EXPECT_NE(corners(dir, &console), 0) << c.what;
    EXPECT_NE(console.find(c.message), std::string::npos) << c.what << ": " << console;
    // Restored inside the loop, so that a later case with angles = 0, or another test, does not
    // ask for FLDANG.INP.
    TRANSW(4) = 0;
  }
}

// ---- Depth smoothing and "BELVCON.OUT" -------------------------------------------

int smoothed(const ScratchDir& dir, const std::vector<std::string>& map, float w, int passes) {
  testing::set_cell_map(map);
  DEPSMF = w;
  INEWDXDY = passes;
  return testing::run_with_logs(dir, [] {
    CELLMAP();
    set_default_cell_sizes();
    for (int l = 1; l <= LC; ++l) {
      BELV(l) = static_cast<float>(l * l);
      HSTATIC(l) = 10.0f * static_cast<float>(l * l);
    }
    DXDYSMOOTH();
  });
}

TEST(DepthSmoothing, WeightsAndMethods) {
  // A 3 x 3 block: the centre cell (3,3) is cell 6 with neighbours N 9,
  // S 3, E 7, W 5, and every cell starts at the square of its index.
  const std::vector<std::string> block = {"99999", "9...9", "9...9", "9...9", "99999"};
  struct Case {
    float w;
    float centre;
  };
  // Method A: (1 - w) 36 + w (81 + 9 + 49 + 25) / 4. Method B, |w| = 1: the
  // north-south means of cells 5 and 7, (64 + 4) / 2 and (100 + 16) / 2,
  // averaged east-west. w = 0 (method B) changes nothing.
  const Case cases[] = {{1.0f, 41.0f}, {0.5f, 38.5f}, {-1.0f, 46.0f}, {0.0f, 36.0f}};
  for (const Case& c : cases) {
    testing::reset_grid_controls();
    ScratchDir dir("smooth");
    ASSERT_EQ(smoothed(dir, block, c.w, 1), 0);
    EXPECT_FLOAT_EQ(BELV(6), c.centre) << c.w;
    EXPECT_FLOAT_EQ(HSTATIC(6), 10.0f * c.centre) << c.w;
    EXPECT_TRUE(dir.exists("NEWDXDY.INP"));
  }
  // The corner cell 2 (2,2): its closed west and south sides count with its
  // own value: (25 + 4 + 9 + 4) / 4.
  testing::reset_grid_controls();
  ScratchDir dir("smooth");
  ASSERT_EQ(smoothed(dir, block, 1.0f, 1), 0);
  EXPECT_FLOAT_EQ(BELV(2), 10.5f);
  // w = 0 still writes the file.
  ASSERT_EQ(smoothed(dir, block, 0.0f, 3), 0);
  EXPECT_FLOAT_EQ(BELV(2), 4.0f);
  EXPECT_FLOAT_EQ(BELV(10), 100.0f);
  const auto lines = dir.lines("NEWDXDY.INP");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "     2      2    0.1000E+03    0.1000E+03    0.4000E+02    0.4000E+01    0.1000E-01");
}

TEST(DepthSmoothing, CellsAmongLandAndClosedCellsKeepTheirValues) {
  testing::reset_grid_controls();
  ScratchDir dir("smooth");
  // A cell on land and one enclosed by closed cells; the land cell between
  // them must not mix their values.
  ASSERT_EQ(smoothed(dir, {"       ", " . 9.9 ", "       "}, 1.0f, 5), 0);
  EXPECT_FLOAT_EQ(BELV(2), 4.0f);
  EXPECT_FLOAT_EQ(BELV(3), 9.0f);
}

TEST(DepthSmoothing, BelvconListing) {
  testing::reset_grid_controls();
  ScratchDir dir("belvcon");
  testing::set_cell_map(kRow);
  ASSERT_EQ(testing::run_with_logs(dir, [] {
              CELLMAP();
              set_default_cell_sizes();
              for (int l = 2; l <= LA; ++l) {
                DLONG(l) = 100.0f + static_cast<float>(l);
                DLAT(l) = 45.5f;
                BELV(l) = -1.25f * static_cast<float>(l);
              }
              BELVCON();
            }),
            0);
  const auto lines = dir.lines("BELVCON.OUT");
  // Four heading lines and one line for each of the three open cells. The title is padded to 80
  // characters.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "BOTTOM ELEVATION CONTOURS" + std::string(55, ' '));
  EXPECT_EQ(lines[1], "         3         1");
  EXPECT_EQ(lines[2], "  0.000000");
  EXPECT_EQ(lines[3], "         1");
  // Cell 2 has longitude 100 + 2 and bottom -1.25 * 2 = -2.5; the longitude is written before the
  // latitude.
  EXPECT_EQ(lines[4], "   2   2         102.000         45.500    -2.500");
}

}  // namespace
}  // namespace tamo

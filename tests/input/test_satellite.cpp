// The first files of the satellite stage: the cell-type maps in their
// forms, the extra connections, the cell sizes and depths with their
// offsets and factors, and the stops on missing, short and faulty files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/cellgeom.hpp"
#include "input/cellmap.hpp"
#include "input/cellmaps.hpp"
#include "input/positions.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::string kHeader = "C CELL MAP\nC\nC  123456789\nC\n";

// Reads the grid files of the satellite stage in the directory, in the
// stage's order up to "NEWDXDY.INP" (the channel, groundwater and carbon
// files between them belong to other tests); console text in *console.
int read_stage(const ScratchDir& dir, std::string* console = nullptr) {
  return testing::run_with_logs(
      dir,
      [] {
        read_cell_type_maps();
        CELLMAP();
        check_card_positions();
        set_default_cell_sizes();
        read_dxdy();
        read_moddxdy();
        check_cell_sizes();
        write_newdxdy();
      },
      console);
}

// Grid size and cell count of card 9 for a map.
void grid(int icols, int jrows, int lc) {
  testing::reset_grid_controls();
  ICOLS = icols;
  JROWS = jrows;
  LC = lc;
  KC = 1;
}

TEST(CellTypeMaps, CurrentFormIsReadTopRowFirst) {
  grid(5, 3, 4);
  ScratchDir dir("cells");
  // Row numbers after the first may be anything numeric; a blank and a
  // short line read as land.
  dir.write("CELL.INP", kHeader +
                            "  3  99999\n"
                            " 77  95 59   remark after the map is not read\n"
                            "  1  999\n");
  ASSERT_EQ(read_stage(dir), 0);
  const std::vector<std::vector<int>> expect = {{9, 9, 9, 0, 0}, {9, 5, 0, 5, 9}, {9, 9, 9, 9, 9}};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(IJCT(i, j), expect[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)]) << i << "," << j;
  EXPECT_EQ(LA, 3);
  EXPECT_FALSE(dir.exists("NEWCELL.INP"));
}

TEST(CellTypeMaps, OldTransposedFormIsRewrittenAsNewcell) {
  grid(3, 4, 4);
  ScratchDir dir("cells");
  // One line per column I, one digit per row J from line column 1.
  dir.write("CELL.INP", kHeader + "9999\n9559\n9999\n");
  ASSERT_EQ(read_stage(dir), 0);
  EXPECT_EQ(IJCT(2, 2), 5);
  EXPECT_EQ(IJCT(2, 3), 5);
  EXPECT_EQ(IJCT(1, 2), 9);
  EXPECT_EQ(dir.read("NEWCELL.INP"), "  4  999\n  3  959\n  2  959\n  1  999\n");
  // With the 4 header lines in front it reads back as the same map.
  const std::vector<int> before(IJCT.data(), IJCT.data() + IJCT.size());
  ScratchDir again("cells");
  again.write("CELL.INP", kHeader + dir.read("NEWCELL.INP"));
  grid(3, 4, 4);
  ASSERT_EQ(read_stage(again), 0);
  EXPECT_EQ(std::vector<int>(IJCT.data(), IJCT.data() + IJCT.size()), before);
  EXPECT_FALSE(again.exists("NEWCELL.INP"));
}

TEST(CellTypeMaps, OldFormStartingWithTheRowCountIsTakenForTheCurrentForm) {
  grid(3, 5, 2);
  ScratchDir dir("cells");
  // "599" starts like a row number 5 = JROWS: the map is read as the
  // current form, rows top to bottom.
  dir.write("CELL.INP", kHeader + "  5  999\n    \n\n\n  1  999\n");
  ASSERT_EQ(read_stage(dir), 0);
  EXPECT_EQ(IJCT(1, 5), 9);
  EXPECT_EQ(IJCT(1, 2), 0);
}

TEST(CellTypeMaps, WideGridIsReadInBlocksOf640Columns) {
  grid(700, 2, 2);
  ScratchDir dir("cells");
  std::string block1, block2;
  for (int j = 2; j >= 1; --j) {
    block1 += (j == 2 ? "  2  " : "  1  ") + std::string(640, '9') + "\n";
    block2 += (j == 2 ? "  2  " : "  1  ") + std::string(60, j == 2 ? '9' : '0') + "\n";
  }
  block2[5 + 59] = '0';  // column 700, row 2: land
  dir.write("CELL.INP", kHeader + block1 + block2);
  ASSERT_EQ(read_stage(dir), 0);
  EXPECT_EQ(IJCT(640, 1), 9);
  EXPECT_EQ(IJCT(641, 2), 9);
  EXPECT_EQ(IJCT(699, 2), 9);
  EXPECT_EQ(IJCT(700, 2), 0);
  EXPECT_EQ(IJCT(641, 1), 0);
}

TEST(CellTypeMaps, SecondMapIsReadForTheLinkageAndReplacesTheFirstInTransportOnlyRuns) {
  const std::string first = kHeader + "  3  999\n  2  959\n  1  999\n";
  const std::string second = kHeader + "  3  999\n  2  955\n  1  999\n";
  {
    ScratchDir dir("cells");
    dir.write("CELL.INP", first);
    dir.write("CELLLT.INP", second);
    grid(3, 3, 3);
    IWASP = 1;
    ASSERT_EQ(read_stage(dir), 0);
    EXPECT_EQ(LA, 2);
    EXPECT_EQ(LACLT, 3);
    EXPECT_EQ(IJCT(3, 2), 9);
  }
  {
    ScratchDir dir("cells");
    dir.write("CELL.INP", first);
    dir.write("CELLLT.INP", second);
    grid(3, 3, 4);
    IWASP = 1;
    IRESTRAN = 1;
    ASSERT_EQ(read_stage(dir), 0);
    EXPECT_EQ(LA, 3);
    EXPECT_EQ(IJCT(3, 2), 5);
  }
  {
    // Without the linkage the second map is not opened and stays 0.
    ScratchDir dir("cells");
    dir.write("CELL.INP", first);
    grid(3, 3, 3);
    ASSERT_EQ(read_stage(dir), 0);
    EXPECT_EQ(IJCTCLT(2, 2), 0);
    EXPECT_EQ(LACLT, 1);
  }
}

struct BadFile {
  const char* name;
  std::string cell;     // "CELL.INP" text
  std::string extra;    // text of the second file, if any
  int iwasp, iconnect;
  std::string message;  // first console line
};

TEST(CellTypeMaps, FaultsStopWithTheMessageOfTheFile) {
  const std::string good = kHeader + "  3  999\n  2  959\n  1  999\n";
  const std::vector<BadFile> cases = {
      {"letter in a digit column", kHeader + "  3  999\n  2  9x9\n  1  999\n", "", 0, 0,
       "  READ ERROR FOR FILE CELL.INP "},
      {"row number not a number", kHeader + "  3  999\n  ab 959\n  1  999\n", "", 0, 0,
       "  READ ERROR FOR FILE CELL.INP "},
      {"file ends before the last row", kHeader + "  3  999\n  2  959\n", "", 0, 0,
       "  READ ERROR FOR FILE CELL.INP "},
      {"second map with a letter", good, kHeader + "  3  999\n  2  9A9\n  1  999\n", 1, 0,
       "  READ ERROR FOR FILE CELLLT.INP "},
      {"connection count not an integer", good, "1\n2\n3\n4\n5\n6\n7\n8\n1.5\n", 0, 1,
       "  READ ERROR FOR FILE MAPPGNS.INP "},
      {"connection record cut short", good, "1\n2\n3\n4\n5\n6\n7\n8\n1\n2 2 2\n", 0, 1,
       "  READ ERROR FOR FILE MAPPGNS.INP "},
  };
  for (const BadFile& c : cases) {
    grid(3, 3, 3);
    IWASP = c.iwasp;
    ICONNECT = c.iconnect;
    ScratchDir dir("bad");
    dir.write("CELL.INP", c.cell);
    if (c.iwasp) dir.write("CELLLT.INP", c.extra);
    if (c.iconnect) dir.write("MAPPGNS.INP", c.extra);
    std::string console;
    EXPECT_NE(read_stage(dir, &console), 0) << c.name;
    EXPECT_EQ(console, c.message + "\n") << c.name;
    EXPECT_EQ(dir.read("TAMOLOG.OUT"), c.message + "\n") << c.name;
    EXPECT_EQ(dir.read("TAMO.OUT"), "") << c.name;
  }
}

TEST(CellTypeMaps, MissingFileStopsAndIsNotCreated) {
  grid(3, 3, 3);
  ScratchDir dir("missing");
  std::string console;
  EXPECT_NE(read_stage(dir, &console), 0);
  EXPECT_NE(console.find("CELL.INP"), std::string::npos);
  EXPECT_FALSE(dir.exists("CELL.INP"));
}

TEST(CellTypeMaps, ShortHeaderEndsWithTheFileSystemReport) {
  grid(3, 3, 3);
  ScratchDir dir("short");
  dir.write("CELL.INP", "C\nC\n");
  std::string console;
  EXPECT_NE(read_stage(dir, &console), 0);
  EXPECT_NE(console.find("END OF FILE"), std::string::npos) << console;
  EXPECT_NE(console.find("CELL.INP"), std::string::npos) << console;
}

// ---- Cell sizes, depths, bottom elevations ---------------------------------

// A 4 x 3 grid with a row of two water cells at (2,2) and (3,2).
void two_cells(ScratchDir& dir) {
  grid(4, 3, 4);
  dir.write("CELL.INP", kHeader + "  3  9999\n  2  9559\n  1  9999\n");
}

TEST(CellSizes, DxdyValuesPassThroughTheCardFactors) {
  ScratchDir dir("dxdy");
  two_cells(dir);
  LVC = 2;
  DXYFAC = 0.5f;
  DEPFAC = 2.0f;
  DEPADD = 0.5f;
  DEPMIN = 0.1f;
  BELFAC = -1.0f;
  BELADD = 1.0f;
  ZRFAC = 0.1f;
  ZRADD = 0.02f;
  // Any order; a remark after the values is ignored.
  dir.write("DXDY.INP", "h\nh\nh\nh\n3 2 80. 60. 1.0 4.0 0.3  remark\n2 2 40 20 -0.5 -2 0\n");
  ASSERT_EQ(read_stage(dir), 0);
  const int a = LIJMAP(2, 2), b = LIJMAP(3, 2);
  EXPECT_FLOAT_EQ(DXCELL(b), 40.0f);
  EXPECT_FLOAT_EQ(DYCELL(b), 30.0f);
  EXPECT_FLOAT_EQ(HSTATIC(b), 2.5f);
  EXPECT_FLOAT_EQ(BELV(b), -3.0f);
  EXPECT_FLOAT_EQ(BELV1(b), -3.0f);
  EXPECT_FLOAT_EQ(ZROUGH(b), 0.05f);
  EXPECT_FLOAT_EQ(DXCELL(a), 20.0f);
  EXPECT_FLOAT_EQ(HSTATIC(a), 0.1f);  // 2 x -0.5 + 0.5 = -0.5 below DEPMIN
  EXPECT_FLOAT_EQ(BELV(a), 3.0f);
  // The dummy cells keep the default sizes.
  EXPECT_FLOAT_EQ(DXCELL(1), 50.0f);
  EXPECT_FLOAT_EQ(DYCELL(LC), 50.0f);
  EXPECT_EQ(dir.read("NEWDXDY.INP"),
            "    2    2      20.00000      10.00000       0.10000       3.00000       0.02000\n"
            "    3    2      40.00000      30.00000       2.50000      -3.00000       0.05000\n");
}

TEST(CellSizes, CellsWithoutRecordKeepDefaultsAndLastRecordWins) {
  ScratchDir dir("dxdy");
  two_cells(dir);
  LVC = 2;
  IVEGSW = 1;
  dir.write("DXDY.INP", "h\nh\nh\nh\n3 2 80 60 1 0 0 4\n3 2 70 60 1 0 0 3\n");
  ASSERT_EQ(read_stage(dir), 0);
  EXPECT_FLOAT_EQ(DXCELL(LIJMAP(3, 2)), 70.0f);
  EXPECT_EQ(IVEGTYP(LIJMAP(3, 2)), 3);
  EXPECT_FLOAT_EQ(DXCELL(LIJMAP(2, 2)), 100.0f);
  EXPECT_FLOAT_EQ(ZROUGH(LIJMAP(2, 2)), ZRADD);
}

TEST(CellSizes, ChannelCellsGetUnitWidthAcrossTheirAxis) {
  ScratchDir dir("dxdy");
  grid(4, 3, 4);
  dir.write("CELL.INP", kHeader + "  3  9999\n  2  9679\n  1  9999\n");
  LVC = 2;
  I1DCHAN = 1;
  dir.write("DXDY.INP", "h\nh\nh\nh\n2 2 80 60 1 0 0\n3 2 80 60 1 0 0\n");
  ASSERT_EQ(read_stage(dir), 0);
  EXPECT_FLOAT_EQ(DYCELL(LIJMAP(2, 2)), 1.0f);
  EXPECT_FLOAT_EQ(DXCELL(LIJMAP(2, 2)), 80.0f);
  EXPECT_FLOAT_EQ(DXCELL(LIJMAP(3, 2)), 1.0f);
}

TEST(CellSizes, ModdxdyMultipliesTheSizes) {
  ScratchDir dir("dxdy");
  two_cells(dir);
  IMODDXDY = 1;
  dir.write("MODDXDY.INP", "h\nh\nh\nh\n3\n2 2 0.5 2.0\n3 2 2 1\n3 2 2 1\n");
  ASSERT_EQ(read_stage(dir), 0);
  EXPECT_FLOAT_EQ(DXCELL(LIJMAP(2, 2)), 50.0f);
  EXPECT_FLOAT_EQ(DYCELL(LIJMAP(2, 2)), 200.0f);
  EXPECT_FLOAT_EQ(DXCELL(LIJMAP(3, 2)), 400.0f);  // named twice: multiplied twice
}

struct Stop {
  const char* name;
  int lvc;
  int imoddxdy;
  std::string dxdy, moddxdy;
  std::string message;  // expected in the first console line
};

TEST(CellSizes, FaultsStop) {
  const std::string h = "h\nh\nh\nh\n";
  const std::vector<Stop> cases = {
      {"letter in a value", 2, 0, h + "2 2 80 6O 1 0 0\n3 2 80 60 1 0 0\n", "",
       "  READ ERROR FOR FILE DXDY.INP "},
      {"truncated file", 2, 0, h + "2 2 80 60 1 0 0\n3 2 80 60\n", "",
       "  READ ERROR FOR FILE DXDY.INP "},
      {"fewer records than LVC", 3, 0, h + "2 2 80 60 1 0 0\n3 2 80 60 1 0 0\n", "",
       "  READ ERROR FOR FILE DXDY.INP "},
      {"record on a closed cell", 2, 0, h + "2 2 80 60 1 0 0\n4 2 80 60 1 0 0\n", "",
       "RECORD 2 OF FILE DXDY.INP"},
      {"record outside the grid", 1, 0, h + "7 9 80 60 1 0 0\n", "", "RECORD 1 OF FILE DXDY.INP"},
      {"zero cell size", 1, 0, h + "2 2 0 60 1 0 0\n", "", "CELL SIZES MUST BE POSITIVE"},
      {"negative factor", 0, 1, "", h + "1\n3 2 -1 1\n", "CELL SIZES MUST BE POSITIVE"},
      {"missing correction file", 0, 1, "", "", "MODDXDY.INP WAS NOT FOUND"},
      {"short correction file", 0, 1, "", h + "2\n3 2 1 1\n", "END OF FILE WHILE READING FILE MODDXDY.INP"},
      {"missing cell-size file", 2, 0, "", "", "DXDY.INP WAS NOT FOUND"},
  };
  for (const Stop& c : cases) {
    ScratchDir dir("stop");
    two_cells(dir);
    LVC = c.lvc;
    IMODDXDY = c.imoddxdy;
    if (!c.dxdy.empty()) dir.write("DXDY.INP", c.dxdy);
    if (!c.moddxdy.empty()) dir.write("MODDXDY.INP", c.moddxdy);
    std::string console;
    EXPECT_NE(read_stage(dir, &console), 0) << c.name;
    EXPECT_NE(console.find(c.message), std::string::npos) << c.name << ": " << console;
    EXPECT_NE(dir.read("TAMOLOG.OUT").find(c.message), std::string::npos) << c.name;
    EXPECT_FALSE(dir.exists("NEWDXDY.INP")) << c.name;
    if (c.dxdy.empty()) EXPECT_FALSE(dir.exists("DXDY.INP")) << c.name;
  }
}

}  // namespace
}  // namespace tamo

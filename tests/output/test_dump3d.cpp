// The three-dimensional dumps on levels of fixed elevation, instantaneous
// and residual: the diagnostic file over two events, the level range and
// the interpolation at levels a modeller can place by hand, the scaled
// indices, the real values, the box slices and the numbering of the sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/setup.hpp"
#include "output/basin.hpp"
#include "output/output.hpp"
#include "state/clock.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/output.hpp"
#include "state/residual.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Water cells of a picture (top row first) with a 4 m column over a bed at
// -3 m in two layers (centres at 0.25 and 0.75 of the depth), mean and
// present depth alike, and seven regular levels 1 m apart centred at
// -4, -3, ..., 2 m: level 1 below every bed, 2 at the bed, 3 at the
// centre of the bottom layer, 6 at the surface and 7 above it.
void dump_basin(const std::vector<std::string>& rows, int kc = 2) {
  testing::reset_grid_controls();
  testing::set_cell_map(rows, kc);
  testing::build_grid_through_geometry(testing::uniform_depth(4.0f, -3.0f));
  for (int L = 1; L <= LC; ++L) {
    HP(L) = HLPF(L) = 4.0f;
    RHP(L) = 0.25f;
  }
  N3DLEV = 7;
  ELV3DMIN = -4.5f;
  ELV3DMAX = 2.5f;
  I3DOUT = 0;
  IR3DOUT = 1;
  I3DGRID = 0;
  I3DWIN1 = J3DWIN1 = 1;
  I3DWIN2 = ICOLS;
  J3DWIN2 = JROWS;
  NGCELL = 0;
  ILXLY = 0;
  ICOLSG = ICOLS;
  JROWSG = JROWS;
  N3DCNT = NR3DCNT = 0;
  for (int r = 1; r <= 9; ++r) I3DVAR(r) = 0, I3DSCL(r) = 0, S3DMAX(r) = 0.0f, S3DMIN(r) = 0.0f;
  ScratchDir setup("levels");
  ASSERT_EQ(testing::run_with_logs(setup, [] { set_3d_output_levels(); }), 0);
  GI = 1.0f / G;
  DT = 60.0f;
  NSTEPINC = 1;
}

// Salinity uniform in each column at the value given per cell 2, 3, ...
void column_salinity(const std::vector<float>& per_cell) {
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= KC; ++K) SALLPF(L, K) = per_cell[static_cast<std::size_t>(L - 2)];
}

TEST(Dumps, DiagnosticFileOverTwoEventsOfEachKind) {
  struct Case {
    void (*dump)();
    const char* diagnostic;
    const char* counter;
    const char* label;
  };
  const Case cases[] = {
      {OUT3D, "OUT3D.DIA", "NCALL3D = ", "SAL"},
      {ROUT3D, "ROUT3D.DIA", "NRCAL3D = ", "RSAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diagnostic);
    dump_basin({"...", "..."});
    I3DVAR(4) = 1;   // salinity
    I3DVAR(6) = 1;   // dye
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= 2; ++K) SAL(L, K) = SALLPF(L, K) = 10.0f * K, DYE(L, K) = DYELPF(L, K) = 0.5f;
    ScratchDir dir("dia");
    ASSERT_EQ(testing::run_with_logs(dir, [&] { c.dump(); c.dump(); }), 0);
    const std::string l = c.label, d = l.substr(0, l.size() - 3) + "DYE";
    const std::vector<std::string> extremes = {
        l + "MAX =   0.2000E+02  " + l + "MIN =   0.1000E+02", "",
        d + "MAX =   0.5000E+00  " + d + "MIN =   0.5000E+00", ""};
    std::vector<std::string> expect = {"IAD =     3  JAD =     2", "", "", std::string(c.counter) + "    1", ""};
    const char* levels[] = {"    1   -4.0000", "    2   -3.0000", "    3   -2.0000", "    4   -1.0000",
                            "    5    0.0000", "    6    1.0000", "    7    2.0000"};
    expect.insert(expect.end(), std::begin(levels), std::end(levels));
    expect.insert(expect.end(), extremes.begin(), extremes.end());
    expect.push_back(std::string(c.counter) + "    2");
    expect.push_back("");
    expect.insert(expect.end(), extremes.begin(), extremes.end());
    EXPECT_EQ(dir.lines(c.diagnostic), expect);
    // Every event writes a set of its own: the mask and the selected rows.
    const std::string p = c.label[0] == 'R' ? "R" : "";
    for (const char* stem : {"CMP", "SAL", "DYE"})
      for (const char* set : {"01", "02"}) EXPECT_TRUE(dir.exists(p + stem + "3D" + set + ".ASC")) << stem << set;
    EXPECT_FALSE(dir.exists(p + "TEM3D01.ASC"));
  }
}

TEST(Dumps, LevelsAtTheBedAtALayerCentreAndAtTheSurfaceAreInsideTheColumn) {
  dump_basin({"...", "..."});
  I3DVAR(4) = 1;
  I3DSCL(4) = 3;
  S3DMAX(4) = 10.0f;
  // Layers of 10 and 20: linear in the height above the bed through the
  // layer centres, 5 at the bed and 25 at the surface.
  for (int L = 2; L <= LA; ++L) SALLPF(L, 1) = 10.0f, SALLPF(L, 2) = 20.0f;
  // Cell 3 is a shallow column from -2.8 to -2.2 m between two level
  // centres: no level lies inside it.
  BELV(3) = -2.8f;
  HLPF(3) = HP(3) = 0.6f;
  RHP(3) = 1.0f / 0.6f;
  ScratchDir dir("levels");
  ASSERT_EQ(testing::run_with_logs(dir, [] { ROUT3D(); }), 0);
  const auto mask = dir.lines("RCMP3D01.ASC");
  const auto sal = dir.lines("RSAL3D01.ASC");
  ASSERT_EQ(mask.size(), 6u);
  ASSERT_EQ(sal.size(), 6u);
  EXPECT_EQ(mask[0], "   1   1   0 1 1 1 1 1 0");
  EXPECT_EQ(sal[0], "    0.0   50.0  100.0  150.0  200.0  250.0    0.0");
  EXPECT_EQ(mask[1], "   2   1   0 0 0 0 0 0 0");
  EXPECT_EQ(sal[1], "    0.0    0.0    0.0    0.0    0.0    0.0    0.0");
  EXPECT_EQ(K3DBOT(2), 2);
  EXPECT_EQ(K3DTOP(2), 6);
  EXPECT_LT(K3DTOP(3), K3DBOT(3));
}

TEST(Dumps, ScaledIndicesAndRealValuesOfTheModes) {
  struct Case {
    int mode;
    float smax, smin;
    std::vector<float> values;     // per cell, uniform in the column
    std::vector<std::string> rows;  // of the cells' records
  };
  // Levels 1 and 7 lie outside every column.
  auto levels = [](const std::string& v) {
    const std::string out = v.size() == 7 ? "    0.0" : "   0";
    return out + v + v + v + v + v + out;
  };
  const Case cases[] = {
      // Mode 0: 0..255; no lower clamp, the upper one at 255.
      {0, 0.0f, 0.0f, {0.0f, 127.5f, 255.0f, -1.0f, 300.0f, 5.0f},
       {levels("   1"), levels(" 128"), levels(" 255"), levels("   0"), levels(" 255"), levels("   6")}},
      // Mode 1 on a uniform field: equal bounds, index 1 throughout.
      {1, 0.0f, 0.0f, {7.0f, 7.0f, 7.0f, 7.0f, 7.0f, 7.0f},
       {levels("   1"), levels("   1"), levels("   1"), levels("   1"), levels("   1"), levels("   1")}},
      // Mode 2: the card's bounds.
      {2, 20.0f, 10.0f, {10.0f, 15.0f, 20.0f, 30.0f, 12.0f, 0.0f},
       {levels("   1"), levels(" 128"), levels(" 255"), levels(" 255"), levels("  52"), levels("-253")}},
      // Mode 3: values times the factor, seven characters.
      {3, 10.0f, 0.0f, {31.27f, 0.0f, -4.5f, 1.0f, 2.0f, 3.0f},
       {levels("  312.7"), levels("    0.0"), levels("  -45.0"), levels("   10.0"), levels("   20.0"),
        levels("   30.0")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dump_basin({"...", "..."});
    I3DVAR(4) = 1;
    I3DSCL(4) = c.mode;
    S3DMAX(4) = c.smax;
    S3DMIN(4) = c.smin;
    column_salinity(c.values);
    ScratchDir dir("modes");
    ASSERT_EQ(testing::run_with_logs(dir, [] { ROUT3D(); }), 0);
    EXPECT_EQ(dir.lines("RSAL3D01.ASC"), c.rows);
  }
}

TEST(Dumps, OneLayerGivesEveryLevelInsideTheColumnTheLayerValue) {
  dump_basin({"..."}, 1);
  I3DVAR(4) = 1;
  I3DSCL(4) = 3;
  S3DMAX(4) = 1.0f;
  column_salinity({4.0f, 4.0f, 4.0f});
  ScratchDir dir("onelayer");
  ASSERT_EQ(testing::run_with_logs(dir, [] { ROUT3D(); }), 0);
  EXPECT_EQ(dir.lines("RSAL3D01.ASC")[0], "    0.0    4.0    4.0    4.0    4.0    4.0    0.0");
  EXPECT_EQ(dir.lines("RCMP3D01.ASC")[0], "   1   1   0 1 1 1 1 1 0");
}

TEST(Dumps, VerticalVelocityOverAFlatBedAndSurfaceIsTheMeanOfTheInterfaces) {
  struct Case {
    void (*dump)();
    const char* file;
  };
  for (const Case c : {Case{OUT3D, "WWW3D01.ASC"}, Case{ROUT3D, "RWWW3D01.ASC"}}) {
    SCOPED_TRACE(c.file);
    dump_basin({"...", "...", "..."});
    I3DVAR(3) = 1;
    I3DSCL(3) = 3;
    S3DMAX(3) = 1000.0f;
    for (int L = 1; L <= LC; ++L) {
      P(L) = P1(L) = 3.0f;
      for (int K = 1; K <= 2; ++K) U(L, K) = ULPF(L, K) = 0.3f, V(L, K) = VLPF(L, K) = -0.2f;
      W(L, 1) = WLPF(L, 1) = 0.002f;
    }
    ScratchDir dir("www");
    ASSERT_EQ(testing::run_with_logs(dir, [&] { c.dump(); }), 0);
    // The centre cell 6: 0.001 m/s at every level inside the column.
    EXPECT_EQ(dir.lines(c.file)[4], "    0.0    1.0    1.0    1.0    1.0    1.0    0.0");
  }
}

TEST(Dumps, BoxSlicesRunNorthToSouthAndEastToWestWithTheLandCornerMarkedOnce) {
  struct Case {
    int mode;
    std::vector<std::string> file;  // two levels of two rows
  };
  // Salinity 10 I + J in mode 2 over 0..254 gives the index 10 I + J + 1;
  // the window's corner (3, 1) is land.
  const Case cases[] = {
      {2, {"  53  43  33", "  52  42 255", "  53  43  33", "  52  42   0"}},
      {0, {"  53  43  33", "  52  42   0", "  53  43  33", "  52  42   0"}},
      {3, {"   52.0   42.0   32.0", "   51.0   41.0    0.0", "   52.0   42.0   32.0", "   51.0   41.0    0.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dump_basin({".....", ".. .."});
    // Two levels, at the bed and at the bottom layer's centre.
    N3DLEV = 2;
    ELV3DMIN = -3.5f;
    ELV3DMAX = -1.5f;
    I3DGRID = 1;
    I3DWIN1 = 3, I3DWIN2 = 5, J3DWIN1 = 1, J3DWIN2 = 2;
    ScratchDir setup("box-levels");
    ASSERT_EQ(testing::run_with_logs(setup, [] { set_3d_output_levels(); }), 0);
    I3DVAR(4) = 1;
    I3DSCL(4) = c.mode;
    S3DMAX(4) = c.mode == 0 ? 0.0f : c.mode == 3 ? 1.0f : 254.0f;
    S3DMIN(4) = 0.0f;
    for (int L = 2; L <= LA; ++L)
      for (int K = 1; K <= 2; ++K) SALLPF(L, K) = 10.0f * IL(L) + JL(L);
    ScratchDir dir("box");
    ASSERT_EQ(testing::run_with_logs(dir, [] { ROUT3D(); }), 0);
    EXPECT_EQ(dir.lines("RSAL3D01.ASC"), c.file);
    // The mask keeps its cell form.
    EXPECT_EQ(dir.lines("RCMP3D01.ASC").size(), 9u);
  }
}

TEST(Dumps, MappedGridPlacesTheMapEntriesOnly) {
  dump_basin({".....", ".. .."});
  N3DLEV = 1;
  ELV3DMIN = -3.5f;
  ELV3DMAX = -2.5f;
  I3DGRID = 1;
  ILXLY = 1;
  NGCELL = 3;
  ICOLSG = 6, JROWSG = 3;
  I3DWIN1 = 3, I3DWIN2 = 5, J3DWIN1 = 1, J3DWIN2 = 2;
  ScratchDir setup("map-levels");
  ASSERT_EQ(testing::run_with_logs(setup, [] { set_3d_output_levels(); }), 0);
  IGCELL.allocate(3), JGCELL.allocate(3), LGCELL.allocate(3);
  // Cell (1, 1) to (5, 2), cell (2, 2) to (4, 1), and an entry off the grid.
  const int ig[] = {5, 4, 9}, jg[] = {2, 1, 9}, lg[] = {LIJMAP(1, 1), LIJMAP(2, 2), 2};
  for (int n = 1; n <= 3; ++n) IGCELL(n) = ig[n - 1], JGCELL(n) = jg[n - 1], LGCELL(n) = lg[n - 1];
  I3DVAR(4) = 1;
  I3DSCL(4) = 2;
  S3DMAX(4) = 254.0f;
  S3DMIN(4) = 0.0f;
  for (int L = 2; L <= LA; ++L)
    for (int K = 1; K <= 2; ++K) SALLPF(L, K) = 10.0f * IL(L) + JL(L);
  ScratchDir dir("mapped");
  ASSERT_EQ(testing::run_with_logs(dir, [] { ROUT3D(); }), 0);
  // The corner shows 255 in the first slice whatever lies there.
  EXPECT_EQ(dir.lines("RSAL3D01.ASC"), (std::vector<std::string>{"  12   0   0", "   0  23 255"}));
}

TEST(Dumps, SetsAreNumberedByTheEventAndEndAtNinetyNine) {
  dump_basin({"...", "..."});
  for (int r : {1, 2, 3, 4, 5, 6, 7, 8, 9}) I3DVAR(r) = 1;
  NR3DCNT = 19;
  ScratchDir dir("sets");
  ASSERT_EQ(testing::run_with_logs(dir, [] { ROUT3D(); }), 0);
  for (const char* stem : {"RSAL", "RTEM", "RDYE", "RSED", "RUUU", "RVVV", "RWWW", "RSND", "RTOX", "RCMP"})
    EXPECT_TRUE(dir.exists(std::string(stem) + "3D20.ASC")) << stem;
  // Beyond set 99 an event writes its diagnostic records alone, with one
  // warning in the run log.
  NR3DCNT = 99;
  ASSERT_EQ(testing::run_with_logs(dir, [] { ROUT3D(); ROUT3D(); }), 0);
  EXPECT_FALSE(dir.exists("RSAL3D100.ASC"));
  EXPECT_FALSE(dir.exists("RCMP3D100.ASC"));
  const auto dia = dir.lines("ROUT3D.DIA");
  EXPECT_EQ(dia[dia.size() - 20], "NRCAL3D =   101");
  int warnings = 0;
  for (const std::string& l : dir.lines("TAMOLOG.OUT")) warnings += l.find("ROUT3D.DIA: EVENT 100") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace tamo

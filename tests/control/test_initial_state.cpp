// The initial state of the start-up: initial constituent fields with the
// open-boundary outflow memory and "NEWSALT.INP", salinity smoothing, the
// volume-elevation table, the level grid of the 3-D output and layer
// halving, on small grids set directly in the model state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/initial_state.hpp"
#include "control/setup.hpp"
#include "input/sat_files.hpp"
#include "platform/units.hpp"
#include "state/bed.hpp"
#include "state/boundaries.hpp"
#include "state/constants.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// The grid set-up through the face set-up, its report files left in a
// scratch directory.
void build_grid() {
  ScratchDir dir("grid");
  ASSERT_EQ(testing::run_with_logs(dir, [] { testing::build_grid_through_setbc(); }), 0);
}

void reset_initial_controls() {
  testing::reset_grid_controls();
  for (int c = 0; c <= 8; ++c) TRANSW(c) = CLASSOPT(c) = RSTINC(c) = 0;
  IRSTIN = IRESTRAN = IGVC = IEXTREM = 0;
  NSM = 0;
  SALSMF = 0.0f;
  TEMREF = 20.0f;
  IBUOYLIN = ITEMBPRF = NTEMBL = 0;
  ISEDICO = ICONSOL = 0;
  NCMAX = 4;
  IGWATER = 0;
  N3DLEV = I3DOUT = IR3DOUT = 0;
}

void set_layer_weights() {
  WTLBOT.allocate(KC);
  WTLTOP.allocate(KC);
  for (int k = 1; k <= KC; ++k) {
    WTLBOT(k) = KC == 1 ? 0.5f : static_cast<float>(KC - k) / static_cast<float>(KC - 1);
    WTLTOP(k) = KC == 1 ? 0.5f : static_cast<float>(k - 1) / static_cast<float>(KC - 1);
  }
}

// One concentration boundary entry on the west (or east) side at (i, j),
// driven by series `series` for every constituent.
void one_entry(int& count, IArr1& ic, IArr1& jc, IArr1& nrcv, IArr2& isob, RArr3& cob, int i, int j,
               int series) {
  count = 1;
  ic.allocate(1);
  jc.allocate(1);
  nrcv.allocate(1);
  isob.allocate(1, NCMAX);
  cob.allocate(1, 2, NCMAX);
  ic(1) = i;
  jc(1) = j;
  for (int nc = 1; nc <= NCMAX; ++nc) isob(1, nc) = series;
}

// Three water cells in a row, two layers: the west cell is an entry of the
// west side without a series, the east cell one of the east side with a
// series.
void row_with_two_boundaries() {
  reset_initial_controls();
  testing::set_cell_map({"99999", "9...9", "99999"}, 2);
  one_entry(NOBW, ICBW, JCBW, NRCVW, ISOBW, COBW, 2, 2, 0);
  one_entry(NOBE, ICBE, JCBE, NRCVE, ISOBE, COBE, 4, 2, 1);
  COBW(1, 1, 1) = 30.0f;  // salinity at the bottom and at the top
  COBW(1, 2, 1) = 20.0f;
  COBW(1, 1, 4) = 7.0f;   // behaving tracer
  COBW(1, 2, 4) = 8.0f;
  COBE(1, 1, 4) = 1.0f;
  COBE(1, 2, 4) = 2.0f;
}

const char* kSalt =
    "C INITIAL SALINITY\nC\nC\nC  L  I  J  BOTTOM  TOP\n1\n"
    "2 2 2 33.0 30.0\n3 3 2 25.0 24.0\n99 99 99 10.0 5.0  the integers are not read\n";

TEST(InitialFields, ColdStartTakesTheSaltFileAndPrimesTheOutflowMemory) {
  row_with_two_boundaries();
  TRANSW(1) = CLASSOPT(1) = 1;
  // The behaving tracer started from salinity reads its own file first.
  TRANSW(4) = 1;
  CLASSOPT(4) = 11;
  ScratchDir dir("initial");
  dir.write("SALT.INP", kSalt);
  dir.write("SFL.INP", "C\nC\nC\nC\n0\n0 0\n0 0\n0 0\n");
  ASSERT_EQ(testing::run_with_logs(dir,
                                   [] {
                                     testing::build_grid_through_setbc();
                                     set_layer_weights();
                                     read_initial_field_files();
                                     set_initial_fields();
                                   }),
            0);
  // West entry without a series: the layer-weighted boundary value in its
  // cell, the file value in the outflow memory. East entry with a series:
  // the file value in both.
  const float sal[3][2] = {{30.0f, 20.0f}, {25.0f, 24.0f}, {10.0f, 5.0f}};
  for (int l = 2; l <= 4; ++l)
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(SAL(l, k), sal[l - 2][k - 1]) << l << "," << k;
      EXPECT_EQ(SAL1(l, k), SAL(l, k));
    }
  EXPECT_EQ(COUTW(1, 1, 1), 33.0f);
  EXPECT_EQ(COUTW(1, 2, 1), 30.0f);
  EXPECT_EQ(COUTE(1, 1, 1), 10.0f);
  EXPECT_EQ(COUTE(1, 2, 1), 5.0f);
  EXPECT_EQ(NOUTW(1, 2, 1), 0);
  EXPECT_EQ(dir.lines("NEWSALT.INP"),
            (std::vector<std::string>{"    1", "    2    2    2   30.00   20.00",
                                      "    3    3    2   25.00   24.00", "    4    4    2   10.00    5.00"}));
  // The tracer: the salinity everywhere, the boundary values of its own
  // constituent slot 4 at both entries, its outflow memory the file salinity.
  EXPECT_EQ(SFL(3, 2), 24.0f);
  EXPECT_EQ(SFL(2, 1), 7.0f);
  EXPECT_EQ(SFL(2, 2), 8.0f);
  EXPECT_EQ(SFL1(4, 1), 1.0f);
  EXPECT_EQ(SFL1(4, 2), 2.0f);
  EXPECT_EQ(COUTW(1, 1, 4), 33.0f);
  EXPECT_EQ(COUTE(1, 2, 4), 5.0f);
  // The density of the initial state is in place.
  EXPECT_GT(BUOY(3, 1), 0.018f);
}

TEST(InitialFields, RestartControlsDecideWhetherTheSaltFileIsUsed) {
  struct Case {
    int irstin, rstinc;
    bool from_file;
  };
  const Case cases[] = {{0, 0, true}, {1, 0, true}, {1, 1, false}, {2, 0, false}, {10, 0, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    row_with_two_boundaries();
    NOBW = NOBE = 0;
    TRANSW(1) = CLASSOPT(1) = 1;
    IRSTIN = c.irstin;
    RSTINC(1) = c.rstinc;
    ScratchDir dir("initial");
    dir.write("SALT.INP", kSalt);
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [] {
                                       testing::build_grid_through_setbc();
                                       set_layer_weights();
                                       read_initial_field_files();
                                       SAL(3, 1) = 5.0f;  // as a restart file would have left it
                                       set_initial_fields();
                                     }),
              0);
    EXPECT_EQ(SAL(3, 1), c.from_file ? 25.0f : 5.0f) << c.irstin << " " << c.rstinc;
    EXPECT_EQ(dir.exists("NEWSALT.INP"), c.from_file) << c.irstin << " " << c.rstinc;
  }
}

// The floc state that the time-series and vector writers show (FLOCSIZE)
// is the auxiliary field the start-up sets: the law's start size 0.0004 m
// on a cold start, 0.001 m after a restart and on a version-2 cold start,
// whose carrier SEDAUX is then 0.001 times the concentration.
TEST(InitialFields, FlocStateStartsFromTheRestartSizeWhereTheModelNeedsIt) {
  struct Case {
    int irstin, imodev2;
    float size;
  };
  const Case cases[] = {{0, 0, 0.0004f}, {1, 0, 0.001f}, {0, 1, 0.001f}};
  for (const Case& c : cases) {
    row_with_two_boundaries();
    NOBW = NOBE = 0;
    IRSTIN = c.irstin;
    IMODEV2 = c.imodev2;
    NSED = 1;  // the cohesive class whose floc state this is
    ScratchDir dir("floc");
    dir.write("SALT.INP", kSalt);
    ASSERT_EQ(testing::run_with_logs(dir,
                                     [] {
                                       testing::build_grid_through_setbc();
                                       set_layer_weights();
                                       read_initial_field_files();
                                       SED(3, 1, 1) = 40.0f;
                                       set_initial_fields();
                                     }),
              0);
    EXPECT_EQ(FLOCSIZE(3, 1), c.size) << c.irstin << " " << c.imodev2;
    EXPECT_EQ(&FLOCSIZE, &SEDAUX2);
    if (c.size == 0.001f) EXPECT_FLOAT_EQ(SEDAUX(3, 1), 0.04f) << c.irstin << " " << c.imodev2;
  }
  IMODEV2 = 0;
  NSED = 0;
}

// A 4 x 2 block of water cells of 2 m depth, one layer, with its face
// conductances.
void block_with_conductances() {
  reset_initial_controls();
  testing::set_cell_map({"999999", "9....9", "9....9", "999999"}, 1);
  build_grid();
  set_cell_face_geometry();
  size_initial_fields();
}

TEST(SalinitySmoothing, DiffusiveFillingConservesTheSaltContent) {
  block_with_conductances();
  NSM = 40;
  SALSMF = 0.1f;
  const float start[] = {30.0f, 0.0f, 0.0f, 10.0f, 0.0f, 5.0f, 0.0f, 0.0f};
  double before = 0.0;
  for (int l = 2; l <= LA; ++l) {
    SAL(l, 1) = start[l - 2];
    before += HSTATIC(l) * SAL(l, 1);
  }
  ScratchDir dir("salsmooth");
  std::string console;
  ASSERT_EQ(testing::run_with_logs(dir, [] { SALSMOOTH(); }, &console), 0);
  double after = 0.0;
  float lo = 1e9f, hi = -1e9f;
  for (int l = 2; l <= LA; ++l) {
    after += HSTATIC(l) * SAL(l, 1);
    lo = std::min(lo, SAL(l, 1));
    hi = std::max(hi, SAL(l, 1));
    EXPECT_EQ(SAL1(l, 1), SAL(l, 1));
  }
  EXPECT_NEAR(after, before, 1e-4 * before);
  EXPECT_GT(lo, 0.0f);  // every cell filled
  EXPECT_LT(hi, 30.0f);
  EXPECT_NE(console.find(" COMPLE V2 SMOOTHING LAYER     1 NSM =    40\n\n"), std::string::npos) << console;
  const auto lines = dir.lines("NEWSALT.INP");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "    1");
  EXPECT_EQ(lines[1].size(), 21u);
  EXPECT_EQ(lines[1].substr(0, 15), "    2    2    2");
}

TEST(SalinitySmoothing, NeighbourAveragingTakesTheCellsOwnValueForCellsThatAreNotWater) {
  // The east neighbour of the second cell is land, all others closed.
  reset_initial_controls();
  testing::set_cell_map({"99999", "9.. 9", "99999"}, 1);
  build_grid();
  NSM = 1;
  SALSMF = 1.0f;
  SAL(2, 1) = 10.0f;
  SAL(3, 1) = 20.0f;
  SALSMOOTH();
  EXPECT_FLOAT_EQ(SAL(2, 1), 0.25f * (3 * 10.0f + 20.0f));
  EXPECT_FLOAT_EQ(SAL(3, 1), 0.25f * (3 * 20.0f + 10.0f));
}

// Five cells in a row of 100 m x 100 m; the west one has its surface
// prescribed by an open boundary and stays out of the table.
void sloping_row(const std::vector<float>& bottoms) {
  reset_initial_controls();
  testing::set_cell_map({"9999999", "9.....9", "9999999"}, 1);
  build_grid();
  set_cell_face_geometry();
  for (int l = 2; l <= LA; ++l) {
    BELV(l) = bottoms[static_cast<std::size_t>(l - 2)];
    HP(l) = std::max(-BELV(l), 0.0f);  // a level surface at 0
  }
  PBMASK(2) = 0.0f;
  IWETDRY = 1;
}

TEST(VolumeTables, SlopingBedFollowsTheTrapezoidRuleWorkedByHand) {
  sloping_row({-1.0f, -3.0f, -2.0f, -3.0f, -4.0f});
  ScratchDir dir("avsel");
  ASSERT_EQ(testing::run_with_logs(dir, [] { build_volume_tables(); }), 0);
  // Cells by bottom elevation, the tie in cell order: 6 (-4), 3, 5 (-3), 4 (-2).
  ASSERT_EQ(NSURFEL, 4);
  EXPECT_EQ(LSURFEL(1), 6);
  EXPECT_EQ(LSURFEL(2), 3);
  EXPECT_EQ(LSURFEL(3), 5);
  EXPECT_EQ(LSURFEL(4), 4);
  // Areas 1, 2, 3, 4 x 1E4 m2; volumes 0, 0.5 x 1 x 3E4, + 0, + 0.5 x 1 x
  // 7E4, then 10 m more over 4E4 m2. The initial volume 1.2E5 m3 lies in
  // the top interval: weights 0.825 and 0.175 give -0.25 m.
  EXPECT_EQ(dir.lines("AVSEL.OUT"),
            (std::vector<std::string>{"   M    BELSURF     ASURFEL        VOLSEL",
                                      "",
                                      "   1    -4.00000    0.1000E+05    0.0000E+00",
                                      "   2    -3.00000    0.2000E+05    0.1500E+05",
                                      "   3    -3.00000    0.3000E+05    0.1500E+05",
                                      "   4    -2.00000    0.4000E+05    0.5000E+05",
                                      "   5     8.00000    0.4000E+05    0.4500E+06",
                                      "",
                                      "",
                                      "    -0.25000    0.4000E+05    0.1200E+06    0.1200E+06"}));
  EXPECT_FLOAT_EQ(SELVOL, -0.25f);
  EXPECT_EQ(VOLTOT0, VOLTOT);

  // The groundwater table of the dry cells of a cold start: its own bottom
  // when that lies above the level surface, else the level surface but not
  // above the bed.
  IWETDRY = 0;
  IGWATER = 1;
  HP(3) = HP(4) = 0.0f;
  BELAGW(3) = 0.0f;
  BELAGW(4) = -5.0f;
  ScratchDir gw("gwelv");
  ASSERT_EQ(testing::run_with_logs(gw, [] { build_volume_tables(); }), 0);
  EXPECT_FALSE(gw.exists("AVSEL.OUT"));
  EXPECT_EQ(AGWELV(3), 0.0f);
  EXPECT_EQ(AGWELV(4), -2.0f);
  EXPECT_EQ(AGWELV(5), -3.0f);  // wet: the bed
  const auto lines = gw.lines("GWELV.OUT");
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "   I   J    BELELV      BELAGW        AGWELV");
  EXPECT_EQ(lines[1] + lines[2] + lines[3], "");
  EXPECT_EQ(lines[6], "     4    2    -2.00000    -5.00000    -2.00000");
}

TEST(VolumeTables, ACellWithAVeryHighBottomIsStillPlaced) {
  sloping_row({-1.0f, -3.0f, 100000.0f, -3.0f, -4.0f});
  ScratchDir dir("avsel");
  ASSERT_EQ(testing::run_with_logs(dir, [] { build_volume_tables(); }), 0);
  ASSERT_EQ(NSURFEL, 4);
  EXPECT_EQ(LSURFEL(4), 4);
  EXPECT_EQ(BELSURF(5), 100010.0f);
}

TEST(OutputLevels, BottomsFallInTheIntervalAboveALevel) {
  reset_initial_controls();
  testing::set_cell_map({"999999999", "9.......9", "999999999"}, 1);
  build_grid();
  N3DLEV = 4;
  ELV3DMIN = 0.0f;
  ELV3DMAX = 10.0f;  // intervals of 2.5 m
  const float bottoms[] = {0.0f, 6.25f, 5.0f, -1.0f, -2.5f, -3.75f, -5.0f};
  const int expect[] = {1, 3, 3, 0, -1, -1, -2};
  for (int l = 2; l <= LA; ++l) BELV(l) = bottoms[l - 2];
  set_3d_output_levels();
  EXPECT_EQ(DZ3D, 2.5f);
  EXPECT_EQ(Z3DLEV(4), 10.0f);
  EXPECT_EQ(Z3DMID(1), 1.25f);
  for (int l = 2; l <= LA; ++l) EXPECT_EQ(K3DBOT(l), expect[l - 2]) << bottoms[l - 2];
  // A 3-D output without level intervals is refused.
  N3DLEV = 0;
  I3DOUT = 1;
  ScratchDir dir("levels");
  std::string console;
  EXPECT_NE(testing::run_with_logs(dir, [] { set_3d_output_levels(); }, &console), 0);
  EXPECT_NE(console.find("N3DLEV"), std::string::npos) << console;
}

// The box slices need a window on the output grid; without the box form,
// or without three-dimensional output, the window is not looked at.
TEST(OutputLevels, BoxWindowOutsideTheOutputGridStopsTheSetUp) {
  struct Case {
    int i1, i2, j1, j2, box, residual;
    bool stops;
  };
  const Case cases[] = {
      {1, 7, 1, 1, 1, 1, false}, {0, 7, 1, 1, 1, 1, true}, {1, 8, 1, 1, 1, 1, true}, {3, 2, 1, 1, 1, 1, true},
      {1, 7, 1, 2, 1, 1, true},  {1, 8, 1, 1, 0, 1, false}, {1, 8, 1, 1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.i1) + ".." + std::to_string(c.i2) + ", " + std::to_string(c.j1) + ".." +
                 std::to_string(c.j2));
    reset_initial_controls();
    testing::set_cell_map({"999999999", "9.......9", "999999999"}, 1);
    build_grid();
    ICOLSG = 7, JROWSG = 1;
    N3DLEV = 2;
    ELV3DMIN = -2.0f;
    ELV3DMAX = 0.0f;
    I3DWIN1 = c.i1, I3DWIN2 = c.i2, J3DWIN1 = c.j1, J3DWIN2 = c.j2;
    I3DGRID = c.box;
    IR3DOUT = c.residual;
    ScratchDir dir("window");
    std::string console;
    const int status = testing::run_with_logs(dir, [] { set_3d_output_levels(); }, &console);
    EXPECT_EQ(status, c.stops ? 1 : 0) << console;
    if (c.stops) EXPECT_NE(console.find("THE BOX WINDOW OF CARD 80"), std::string::npos) << console;
  }
  I3DGRID = IR3DOUT = 0;
}

TEST(LayerHalving, FourLayersBecomeTwo) {
  LC = 3;
  LA = 2;
  KC = 4;
  KS = 3;
  DZI = 4.0f;
  ABBKG = 1e-6f;
  for (RArr2* a : {&UHDY, &VHDX, &U, &U1, &V, &V1, &SAL, &SAL1}) a->allocate(LC, 4);
  for (RArr2* a : {&W, &W1}) a->allocate(LC, Dim(0, 4));
  AB.allocate(LC, 3);
  for (RArr1* a : {&HU, &HV, &DYFACU, &DXFACV}) a->allocate(LC);
  HU(2) = 2.0f;
  HV(2) = 4.0f;
  DYFACU(2) = DXFACV(2) = 10.0f;
  for (int k = 1; k <= 4; ++k) {
    UHDY(2, k) = static_cast<float>(k);
    VHDX(2, k) = 2.0f * static_cast<float>(k);
    SAL(2, k) = 10.0f * static_cast<float>(k);
    W(2, k) = 0.1f * static_cast<float>(k);
  }
  AB(2, 1) = 1.0f;
  AB(2, 2) = 0.5f;
  AB(2, 3) = 0.25f;
  REDKC();
  EXPECT_EQ(KC, 2);
  EXPECT_EQ(KS, 1);
  EXPECT_EQ(DZI, 2.0f);
  EXPECT_EQ(DZ, 0.5f);
  EXPECT_EQ(DZSQ, 0.25f);
  EXPECT_EQ(UHDY(2, 1), 3.0f);
  EXPECT_EQ(UHDY(2, 2), 7.0f);
  EXPECT_FLOAT_EQ(U(2, 2), 7.0f * 2.0f / (2.0f * 10.0f));  // merged layer half the depth
  EXPECT_FLOAT_EQ(V1(2, 1), 6.0f * 2.0f / (4.0f * 10.0f));
  EXPECT_EQ(SAL(2, 1), 15.0f);
  EXPECT_EQ(SAL1(2, 2), 35.0f);
  EXPECT_FLOAT_EQ(W(2, 1), 0.2f);
  EXPECT_EQ(W(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(AB(2, 1), 4.0f / (1.0f + 4.0f + 4.0f));
  EXPECT_EQ(AB(2, 2), 1e-6f);
}

}  // namespace
}  // namespace tamo

// The face set-up: switches from the cell types, open boundaries, face
// spacings, masks, width factors, cell-centre weights, wet/dry thresholds
// and "SETBC.DIA".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control/masks.hpp"
#include "control/setup.hpp"
#include "input/positions.hpp"
#include "state/boundaries.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

int build(const ScratchDir& dir, const std::vector<std::string>& map,
          const std::function<void()>& after_sizes = {}, std::string* console = nullptr) {
  testing::set_cell_map(map);
  static std::function<void()> hook;
  hook = after_sizes;
  return testing::run_with_logs(dir, [] { testing::build_grid_through_setbc(hook); }, console);
}

void one_entry(IArr1& ic, IArr1& jc, IArr1& flag, int& count, int i, int j, int f) {
  count = 1;
  ic.allocate(1);
  jc.allocate(1);
  flag.allocate(1);
  ic(1) = i;
  jc(1) = j;
  flag(1) = f;
}

struct TypeCase {
  const char* name;
  std::vector<std::string> map;  // the cell looked at is (2,2)
  float sub, svb, sfullc, farea;
};

TEST(FaceSetup, SwitchesFollowTheCellTypes) {
  const std::vector<TypeCase> cases = {
      {"full cell, closed west, corner south", {"999", "959", "939"}, 0, 1, 1, 1},
      {"corner 3 with a full cell west", {"999", "539", "999"}, 0, 0, 0, 0.5f},
      {"full cell east of a corner 1", {"999", "159", "999"}, 0, 0, 1, 1},
      {"full cell with land west keeps its face", {"999", " 59", "999"}, 1, 0, 1, 1},
      {"type 8 keeps both faces", {"999", "989", "999"}, 1, 1, 1, 1},
      {"corner 2 above a full cell", {"999", "929", "959"}, 0, 0, 0, 0.5f},
      {"corner 4 above a corner 4", {"999", "949", "949"}, 0, 0, 0, 0.5f},
  };
  for (const TypeCase& c : cases) {
    testing::reset_grid_controls();
    ScratchDir dir("types");
    ASSERT_EQ(build(dir, c.map), 0) << c.name;
    const int l = LIJMAP(2, 2);
    EXPECT_EQ(SUB(l), c.sub) << c.name;
    EXPECT_EQ(SVB(l), c.svb) << c.name;
    EXPECT_EQ(SFULLC(l), c.sfullc) << c.name;
    EXPECT_EQ(FAREA(l), c.farea) << c.name;
    EXPECT_EQ(SUBINI(l), SUB(l));
    EXPECT_EQ(SVBWD(l), SVB(l));
    EXPECT_EQ(SUB(1) + SVB(1) + SUB(LC) + SVB(LC), 0.0f);
  }
}

TEST(FaceSetup, ClosedWestFaceNextToAnOpenEastFaceIsExtrapolatedAndLogged) {
  testing::reset_grid_controls();
  ScratchDir dir("spacing");
  // A reach of two cells: (2,2) closed west, open east; the east cell twice as wide in J.
  ASSERT_EQ(build(dir, {"9999", "9..9", "9999"}, [] { DYCELL(LIJMAP(3, 2)) = 300.0f; }), 0);
  const int a = LIJMAP(2, 2), b = LIJMAP(3, 2);
  EXPECT_FLOAT_EQ(DXFACU(a), 100.0f);
  // G = 2 (300 - 100) / 200 = 2: width 100 - 0.5 x 100 x 2 = 0.
  EXPECT_FLOAT_EQ(DYFACU(a), 0.0f);
  EXPECT_FLOAT_EQ(DYFACU(b), 200.0f);
  EXPECT_FLOAT_EQ(DXFACU(b), 100.0f);
  // Both V faces closed, the north neighbour's too: own sizes.
  EXPECT_FLOAT_EQ(DXFACV(a), 100.0f);
  EXPECT_FLOAT_EQ(DYFACV(b), 300.0f);
  const auto log = dir.lines("TAMOLOG.OUT");
  int lines = 0;
  for (const auto& l : log)
    if (l.find("DDYDDDX") != std::string::npos) {
      ++lines;
      EXPECT_EQ(l, " DDYDDDX 2 2 2 100. 100.");
    }
  EXPECT_EQ(lines, 1);
  // The zero width of that face is refused when the reciprocals are formed.
  std::string console;
  EXPECT_NE(testing::run_with_logs(dir, [] { set_cell_face_geometry(); }, &console), 0);
  EXPECT_NE(console.find("A FACE SPACING IS ZERO AT THE WATER CELL I,J = 2,2"), std::string::npos);
}

TEST(FaceSetup, CellClosedOnBothSidesKeepsItsSizesWithoutALogLine) {
  testing::reset_grid_controls();
  ScratchDir dir("spacing");
  ASSERT_EQ(build(dir, {"999", "9.9", "999"}), 0);
  EXPECT_FLOAT_EQ(DXFACU(2), 100.0f);
  EXPECT_FLOAT_EQ(DYFACU(2), 100.0f);
  EXPECT_EQ(dir.read("TAMOLOG.OUT").find("DDYDDDX"), std::string::npos);
}

TEST(FaceSetup, WestBoundaryFlagDecidesTheInteriorNeighboursFaces) {
  for (int flag : {1, 2}) {
    testing::reset_grid_controls();
    ScratchDir dir("obc");
    one_entry(ICOLELW, JROWELW, IELW, NELW, 2, 3, flag);
    ASSERT_EQ(build(dir, {"99999", "9...9", "9...9", "99999"}), 0);
    const int l = LIJMAP(2, 3), li = l + 1;
    EXPECT_EQ(LELW(1), l);
    EXPECT_EQ(PBMASK(l) + SUB(l) + SVB(l) + SWVEL(l), 0.0f);
    const float keep = flag == 2 ? 1.0f : 0.0f;
    EXPECT_EQ(SVB(li), keep) << flag;
    EXPECT_EQ(SWVEL(li), keep) << flag;
    EXPECT_EQ(SMOMU1(li), keep) << flag;
    EXPECT_EQ(SMOMU2(li), 0.0f);
    EXPECT_EQ(SMOMU3(li), 0.0f);
    EXPECT_EQ(SUB(li), 1.0f);  // the joining face stays open
    EXPECT_EQ(SUBINI(li), SUB(li));
  }
}

TEST(FaceSetup, NorthAndSouthBoundariesJoinThroughTheirInteriorFaces) {
  testing::reset_grid_controls();
  ScratchDir dir("obc");
  one_entry(ICOLELS, JROWELS, IELS, NELS, 2, 2, 1);
  one_entry(ICOLELN, JROWELN, IELN, NELN, 2, 4, 1);
  ASSERT_EQ(build(dir, {"999", "9.9", "9.9", "9.9", "999"}), 0);
  const int s = LIJMAP(2, 2), mid = LIJMAP(2, 3), n = LIJMAP(2, 4);
  EXPECT_EQ(SVB(s), 0.0f);    // south boundary: own south face closed
  EXPECT_EQ(SVB(mid), 1.0f);  // joining faces open
  EXPECT_EQ(SVB(n), 1.0f);
  EXPECT_EQ(SMOMV1(n), 0.0f);  // north side: its own face's momentum cleared
  EXPECT_EQ(SMOMV2(mid), 0.0f);
  EXPECT_EQ(SWVEL(mid), 0.0f);  // flag 1 closes the interior cell's vertical velocity
  EXPECT_EQ(PBMASK(mid), 1.0f);
}

// The reader checks the positions once the cell map exists; the face
// set-up looks them up without checking them again.
TEST(FaceSetup, BoundaryEntryOnNoWaterCellStops) {
  testing::reset_grid_controls();
  ScratchDir dir("obc");
  one_entry(ICOLELE, JROWELE, IELE, NELE, 1, 2, 1);
  std::string console;
  EXPECT_NE(build(dir, {"999", "9.9", "999"}, [] { check_card_positions(); }, &console), 0);
  EXPECT_NE(console.find("ENTRY 1 OF CARD 20"), std::string::npos) << console;
}

TEST(FaceSetup, SourceWidthFactorsAndDeadEndWeights) {
  const int options[] = {0, 1, 2, 3, 4};
  const float expect[] = {1.0f, 50.0f, 100.0f, 150.0f, 0.0f};
  for (int k = 0; k < 5; ++k) {
    testing::reset_grid_controls();
    ScratchDir dir("sources");
    NQSIJ = 1;
    for (IArr1* a : {&IQSIJ, &JQSIJ, &IQSWOPT}) a->allocate(1);
    IQSIJ(1) = 2;
    JQSIJ(1) = 2;
    IQSWOPT(1) = options[k];
    // A one-dimensional reach along I; the source at its closed west end.
    ASSERT_EQ(build(dir, {"9999", "9..9", "9999"}, [] {
                for (int l = 1; l <= LC; ++l) DYCELL(l) = 50.0f;
              }),
              0);
    const int l = LIJMAP(2, 2);
    EXPECT_EQ(LQS(1), l);
    EXPECT_FLOAT_EQ(QSWFAC(1), expect[k]) << options[k];
    EXPECT_EQ(UCWGTW(l), 0.0f);
    EXPECT_EQ(UCWGTE(l), 2.0f);
    EXPECT_EQ(VCWGTN(l), 1.0f);
    EXPECT_EQ(UCWGTW(l + 1), 1.0f);
  }
}

TEST(FaceSetup, WetDryThresholdsAddHalfTheBottomStepUnlessIwetdryIsOdd) {
  for (int iwetdry : {0, 1, 2}) {
    testing::reset_grid_controls();
    IWETDRY = iwetdry;
    ScratchDir dir("wetdry");
    ASSERT_EQ(build(dir, {"9999", "9..9", "9999"}, [] { BELV(LIJMAP(3, 2)) = -3.0f; }), 0);
    const int b = LIJMAP(3, 2);
    const float step = iwetdry == 1 ? 0.0f : 0.5f;
    EXPECT_FLOAT_EQ(HWETU(b), HWETTH + step) << iwetdry;
    EXPECT_FLOAT_EQ(HDRYU(b), HDRYTH + step) << iwetdry;
    EXPECT_FLOAT_EQ(HWETV(b), HWETTH);  // south is cell LC, at the bottom of cell LA
    EXPECT_FLOAT_EQ(HWETU(1), HWETTH);
    EXPECT_FLOAT_EQ(HDRYV(LC), HDRYTH);
  }
}

TEST(FaceSetup, ConcentrationBoundaryCellsAreMarked) {
  testing::reset_grid_controls();
  ScratchDir dir("conc");
  NOBN = 1;
  ICBN.allocate(1);
  JCBN.allocate(1);
  ICBN(1) = 3;
  JCBN(1) = 2;
  ASSERT_EQ(build(dir, {"9999", "9..9", "9999"}), 0);
  EXPECT_EQ(LOBN(1), LIJMAP(3, 2));
  EXPECT_EQ(SCONC(LIJMAP(3, 2)), 0.0f);
  EXPECT_EQ(SCONC(LIJMAP(2, 2)), 1.0f);
}

// One sub-grid channel connection from host (hi, hj) to the partners
// (ui, uj) and (vi, vj), as layout 1 of "MODCHAN.INP" gives it (no length).
void one_link(int hi, int hj, int ui, int uj, int vi, int vj) {
  NMDCH = 1;
  for (IArr1* a : {&ICHNTYP, &ICHNH, &JCHNH, &ICHNU, &JCHNU, &ICHNV, &JCHNV}) a->allocate(1);
  CHNLEN.allocate(1);
  CHNDRY.allocate(1);
  CHNLEN(1) = -1.0f;
  ICHNTYP(1) = 1;
  ICHNH(1) = hi, JCHNH(1) = hj;
  ICHNU(1) = ui, JCHNU(1) = uj;
  ICHNV(1) = vi, JCHNV(1) = vj;
}

TEST(FaceSetup, ChannelLinkPartnerOneOneMeansNoCell) {
  testing::reset_grid_controls();
  ScratchDir dir("links");
  one_link(2, 2, 3, 2, 1, 1);
  ASSERT_EQ(build(dir, {"9999", "9..9", "9999"}), 0);
  EXPECT_EQ(LCHNH(1), LIJMAP(2, 2));
  EXPECT_EQ(LCHNU(1), LIJMAP(3, 2));
  EXPECT_EQ(LCHNV(1), 1);
}

// The boundary set-up turns the connections into cells as the reader of
// "MODCHAN.INP" does, with the reader's message for a position on no water
// cell.
TEST(FaceSetup, ChannelLinkOnAClosedCellStopsNamingItsRecord) {
  testing::reset_grid_controls();
  ScratchDir dir("links");
  one_link(2, 2, 1, 2, 1, 1);
  std::string console;
  EXPECT_NE(build(dir, {"9999", "9..9", "9999"}, {}, &console), 0);
  EXPECT_NE(console.find("  THE CELL I,J = 1,2 OF RECORD 1 OF FILE MODCHAN.INP IS NOT A WATER CELL OF THE GRID"),
            std::string::npos)
      << console;
  NMDCH = 0;
}

TEST(FaceSetup, ExtraConnectionOpensTheNorthMembersSouthFace) {
  testing::reset_grid_controls();
  ScratchDir dir("link");
  ICONNECT = 1;
  NNSLINK = 1;
  for (IArr1* a : {&INLINK, &JNLINK, &ISLINK, &JSLINK}) a->allocate(1);
  INLINK(1) = 2, JNLINK(1) = 4, ISLINK(1) = 3, JSLINK(1) = 2;
  ASSERT_EQ(build(dir, {"9999", "9..9", "9999", "9..9", "9999"}), 0);
  const int ln = LIJMAP(2, 4);
  EXPECT_EQ(SVB(ln), 1.0f);
  EXPECT_EQ(SVBINI(ln), 1.0f);
  EXPECT_EQ(LSCELL(ln), LIJMAP(3, 2));
  EXPECT_EQ(SVB(LIJMAP(3, 4)), 0.0f);
}

// ---- Masks ------------------------------------------------------------------

const std::vector<std::string> kPool = {"99999", "9...9", "9...9", "99999"};

TEST(FaceMasks, MaskTypesCloseFacesAndCells) {
  testing::reset_grid_controls();
  ScratchDir dir("mask");
  IMASK = 1;
  dir.write("MASK.INP", "1\n2\n3\n4\n5\n6\n3\n3 3 1\n2 3 2\n3 2 3\n");
  std::string console;
  // A static depth of 3 m over a bottom at -2 m: a surface potential of G.
  ASSERT_EQ(build(dir, kPool, [] { HSTATIC.fill(3.0f); }, &console), 0);
  EXPECT_EQ(console, "");
  const int a = LIJMAP(3, 3), b = LIJMAP(2, 3), c = LIJMAP(3, 2);
  EXPECT_EQ(SUB(a), 0.0f);
  EXPECT_EQ(SUBINI(a), 0.0f);
  EXPECT_EQ(SUBWD(a), 1.0f);  // the wet/dry copies are not masked
  EXPECT_EQ(SVB(b), 0.0f);
  // Type 3 on c: its faces and those of c+1 (east) and its north cell.
  EXPECT_EQ(SUB(c), 0.0f);
  EXPECT_EQ(SUB(c + 1), 0.0f);
  EXPECT_EQ(SVB(c), 0.0f);
  EXPECT_EQ(SVB(LNCELL(c)), 0.0f);
  EXPECT_EQ(P(c), 0.0f);
  EXPECT_FLOAT_EQ(P(b), G);
  EXPECT_EQ(LNCELL(c), a);  // the cell keeps its neighbours
  EXPECT_EQ(SUB(b + 1), 0.0f);  // = a
  // Masked faces are seen by the face spacings only after the mask: the
  // spacings were set with the faces open.
  EXPECT_FLOAT_EQ(DXFACU(c + 1), 100.0f);
}

TEST(FaceMasks, RecordOnLandDrawsTwoLinesAndChangesNothing) {
  testing::reset_grid_controls();
  ScratchDir dir("mask");
  IMASK = 1;
  dir.write("MASK.INP", "1\n2\n3\n4\n5\n6\n2\n1 1 3\n30 40 1\n");
  std::string console;
  ASSERT_EQ(build(dir, kPool, {}, &console), 0);
  EXPECT_EQ(console,
            " INVALID MASK LOCATION AT  1 1 1\n INVALID MASK LOCATION AT  1 1 1\n"
            " INVALID MASK LOCATION AT  2 30 40\n INVALID MASK LOCATION AT  2 30 40\n");
  for (int l = 2; l <= LA; ++l) EXPECT_EQ(SUBINI(l), SUB(l));
}

TEST(FaceMasks, ReadFaultsAndShortFilesStopWithTheMaskMessage) {
  for (const char* text : {"1\n2\n3\n4\n5\n6\n2\n2 2 1\n", "1\n2\n3\n4\n5\n6\nX\n"}) {
    testing::reset_grid_controls();
    ScratchDir dir("mask");
    IMASK = 1;
    dir.write("MASK.INP", text);
    std::string console;
    EXPECT_NE(build(dir, kPool, {}, &console), 0);
    EXPECT_EQ(console, "  READ ERROR ON FILE MASK.INP \n");
    EXPECT_EQ(dir.read("TAMOLOG.OUT").find("READ ERROR"), std::string::npos);
  }
}

TEST(FaceMasks, LayerMaskClosesOnlyFlaggedActiveLayers) {
  testing::reset_grid_controls();
  ScratchDir dir("maskgvc");
  testing::set_cell_map(kPool, 2);
  IGVC = 1;  // the layer masks are those of generalized vertical layers
  ASSERT_EQ(testing::run_with_logs(dir, [] { testing::build_grid_through_setbc(); }), 0);
  const int l = LIJMAP(3, 2);
  KGVCP(l) = 2;  // layer 1 dead in this cell
  dir.write("MASKGVC.INP", "1\n2\n3\n4\n5\n6\n2\n3 2 1 1 0\n3 2 2 0 1\n");
  ASSERT_EQ(testing::run_with_logs(dir, [] { CELLMASKGVC(); }), 0);
  EXPECT_EQ(KGVCU(l), 2);
  EXPECT_EQ(SUBK1(l, 1), 1.0f);  // below the face's bottom active layer
  EXPECT_EQ(SUBK4(l, 2), 1.0f);
  EXPECT_EQ(KGVCV(l), 2);
  EXPECT_EQ(SVBK1(l, 2), 0.0f);
  EXPECT_EQ(SVBK3(l, 2), 0.0f);
  EXPECT_EQ(SVBK1(l, 1), 1.0f);
  IGVC = 0;
}

// ---- "SETBC.DIA" -------------------------------------------------------------

TEST(FaceSetup, SetbcDiaListsEveryWaterCell) {
  testing::reset_grid_controls();
  ScratchDir dir("dia");
  one_entry(ICOLELW, JROWELW, IELW, NELW, 2, 2, 1);
  ASSERT_EQ(build(dir, kPool), 0);
  const auto lines = dir.lines("SETBC.DIA");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(LA - 1));
  EXPECT_EQ(dir.read("SETBC.DIA"),
            "    2    2   0.0000E+00   0.1000E+01   0.0000E+00   0.1000E+01   0.0000E+00\n"
            "    3    2   0.1000E+01   0.1000E+01   0.0000E+00   0.1000E+01   0.1000E+01\n"
            "    4    2   0.1000E+01   0.0000E+00   0.0000E+00   0.1000E+01   0.1000E+01\n"
            "    2    3   0.0000E+00   0.1000E+01   0.1000E+01   0.0000E+00   0.1000E+01\n"
            "    3    3   0.1000E+01   0.1000E+01   0.1000E+01   0.0000E+00   0.1000E+01\n"
            "    4    3   0.1000E+01   0.0000E+00   0.1000E+01   0.0000E+00   0.1000E+01\n");
}

}  // namespace
}  // namespace tamo

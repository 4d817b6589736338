// The cell map: numbering, neighbour tables, the count check, extra
// connections, the second numbering, and the red-black lists and colour
// tables with "RBCM.DIA".
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "input/cellmap.hpp"
#include "state/controls.hpp"
#include "state/grid.hpp"
#include "state/output.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// A 3 x 2 block of water in columns 2..4, rows 2..3, closed all round.
const std::vector<std::string> kBlock = {
    "99999",
    "9...9",
    "9...9",
    "99999",
};

int build(const ScratchDir& dir, const std::vector<std::string>& map, std::string* console = nullptr) {
  testing::set_cell_map(map);
  return testing::run_with_logs(dir, [] { CELLMAP(); }, console);
}

TEST(CellMap, NumbersABlockRowByRowWithItsNeighbours) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  ASSERT_EQ(build(dir, kBlock), 0);
  EXPECT_EQ(LA, 7);
  const int expect_i[] = {0, 0, 2, 3, 4, 2, 3, 4, 0};
  const int expect_j[] = {0, 0, 2, 2, 2, 3, 3, 3, 0};
  for (int l = 1; l <= LC; ++l) {
    EXPECT_EQ(IL(l), expect_i[l]) << l;
    EXPECT_EQ(JL(l), expect_j[l]) << l;
  }
  EXPECT_EQ(LIJMAP(2, 2), 2);
  EXPECT_EQ(LIJMAP(4, 3), 7);
  EXPECT_EQ(LIJMAP(1, 1), 0);
  // Worked cases of the numbering: north of 3 is 6, south-east of 6 is 4.
  EXPECT_EQ(LNCELL(3), 6);
  EXPECT_EQ(LSECELL(6), 4);
  // Closed cells all round: every missing neighbour is LC.
  EXPECT_EQ(LSCELL(3), LC);
  EXPECT_EQ(LNCELL(6), LC);
  EXPECT_EQ(LNWCELL(5), LC);
  EXPECT_EQ(LSWCELL(5), LC);
  EXPECT_EQ(LNECELL(2), 6);
  EXPECT_EQ(LSWCELL(7), 3);
  // Dummy rows.
  for (const IArr1* t : {&LNCELL, &LSCELL, &LNECELL, &LNWCELL, &LSECELL, &LSWCELL}) {
    EXPECT_EQ((*t)(1), LC);
    EXPECT_EQ((*t)(LC), 1);
  }
  // Listing and log lines.
  const auto lines = dir.lines("TAMO.OUT");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "  LA=         7");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "         1         2");
  EXPECT_EQ(dir.lines("TAMOLOG.OUT"), lines);
}

TEST(CellMap, LandNeighbourGivesOneAndClosedGivesLc) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  // Cell (2,2): land to the north, closed to the south.
  ASSERT_EQ(build(dir, {"     ", "   .9", " .. 9", " 9999"}), 0);
  const int l = LIJMAP(2, 2);
  EXPECT_EQ(LNCELL(l), 1);
  EXPECT_EQ(LSCELL(l), LC);
  EXPECT_EQ(LNECELL(l), 1);
  EXPECT_EQ(LNWCELL(l), 1);
  EXPECT_EQ(LSECELL(l), LC);
  EXPECT_EQ(LNECELL(LIJMAP(3, 2)), LIJMAP(4, 3));
}

TEST(CellMap, CellsOnTheEdgeOfTheGridSeeLandOutsideIt) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  ASSERT_EQ(build(dir, {"..", ".."}), 0);
  EXPECT_EQ(LA, 5);
  EXPECT_EQ(LSCELL(2), 1);
  EXPECT_EQ(LSWCELL(2), 1);
  EXPECT_EQ(LNCELL(2), 4);
  EXPECT_EQ(LNECELL(2), 5);
  EXPECT_EQ(LNCELL(5), 1);
  EXPECT_EQ(LNECELL(5), 1);
}

TEST(CellMap, AMapWithoutWaterHasLaOne) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  ASSERT_EQ(build(dir, {"999", "9 9"}), 0);
  EXPECT_EQ(LA, 1);
  EXPECT_EQ(LC, 2);
  EXPECT_EQ(NRED + NBLACK, 0);
}

TEST(CellMap, CountDifferentFromCardNineStops) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  testing::set_cell_map(kBlock);
  LC = 9;
  std::string console;
  EXPECT_NE(testing::run_with_logs(dir, [] { CELLMAP(); }, &console), 0);
  const std::string line = " LC =    8 DETERMINED IN CELLMAP INCONSITENT WITH INPUT VALUE =    9";
  EXPECT_EQ(console, line + "\n\n\n");
  const auto out = dir.lines("TAMO.OUT");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], line);
  EXPECT_EQ(dir.lines("TAMOLOG.OUT"), out);
}

TEST(CellMap, ConnectionJoinsCellsFarApart) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  // A channel along row 2 whose east end (5,2) is joined to the west end
  // (2,4) of a channel along row 4, as in a periodic reach.
  testing::set_cell_map({"999999", "9....9", "999999", "9....9", "999999"});
  ICONNECT = 1;
  NNSLINK = 1;
  for (IArr1* a : {&INLINK, &JNLINK, &ISLINK, &JSLINK}) a->allocate(1);
  INLINK(1) = 2;  // north member (2,4)
  JNLINK(1) = 4;
  ISLINK(1) = 5;  // south member (5,2)
  JSLINK(1) = 2;
  ASSERT_EQ(testing::run_with_logs(dir, [] { CELLMAP(); }), 0);
  const int ls = LIJMAP(5, 2), ln = LIJMAP(2, 4);
  EXPECT_EQ(LNCELL(ls), ln);
  EXPECT_EQ(LSCELL(ln), ls);
  EXPECT_EQ(LNECELL(ls), LIJMAP(3, 4));  // east of the north member
  EXPECT_EQ(LNWCELL(ls), LC);            // west of it is closed
  EXPECT_EQ(LSECELL(ln), LC);
  EXPECT_EQ(LSWCELL(ln), LIJMAP(4, 2));
  // The colour tables follow the connection, and the report lists it:
  // (5,2) is odd (black), (2,4) even (red).
  EXPECT_EQ(ISRED(ls), 0);
  EXPECT_EQ(IBNR(IBLKOF(ls)), IREDOF(ln));
  const auto rbcm = dir.lines("RBCM.DIA");
  ASSERT_EQ(rbcm.size(), 8u);
  EXPECT_EQ(rbcm[0], " SERR, LR,LTMP,ITMP,JTMP,ISTMP,JSTMP =      3     6     2     4     5     2");
  EXPECT_EQ(rbcm[1], "");
  EXPECT_EQ(rbcm[2], rbcm[0]);
  EXPECT_EQ(rbcm[4], " NERR, LB,LTMP,ITMP,JTMP,INTMP,JNTMP =      2     5     5     2     2     4");
  EXPECT_EQ(rbcm[6], rbcm[4]);
}

TEST(CellMap, ConnectionToNoWaterCellStops) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  testing::set_cell_map(kBlock);
  ICONNECT = 1;
  NNSLINK = 1;
  for (IArr1* a : {&INLINK, &JNLINK, &ISLINK, &JSLINK}) a->allocate(1);
  INLINK(1) = 1;
  JNLINK(1) = 1;
  ISLINK(1) = 2;
  JSLINK(1) = 2;
  std::string console;
  EXPECT_NE(testing::run_with_logs(dir, [] { CELLMAP(); }, &console), 0);
  EXPECT_NE(console.find("RECORD 1 OF FILE MAPPGNS.INP"), std::string::npos) << console;
}

TEST(CellMap, SecondNumberingLeavesOutCodesAboveSixForWaspSix) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  testing::set_cell_map(kBlock);
  IWASP = 6;
  // The second map: the block with (3,3) of code 7.
  for (int j = 0; j <= JROWS + 1; ++j)
    for (int i = 0; i <= ICOLS + 1; ++i) IJCTCLT(i, j) = IJCT(i, j);
  IJCTCLT(3, 3) = 7;
  ASSERT_EQ(testing::run_with_logs(dir, [] { CELLMAP(); }), 0);
  EXPECT_EQ(LACLT, 6);
  EXPECT_EQ(LCLT, 7);
  EXPECT_EQ(LIJCLT(3, 3), 0);
  const int below = LIJCLT(3, 2);
  EXPECT_EQ(LNCLT(below), 0);       // north neighbour not numbered
  EXPECT_EQ(LSCLT(below), LCLT);    // closed cell to the south
  EXPECT_EQ(LNCLT(LIJCLT(2, 2)), LIJCLT(2, 3));
  EXPECT_EQ(dir.lines("TAMO.OUT")[3], "         6         7");
}

TEST(CellMap, ColourTablesOfTheBlock) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  ASSERT_EQ(build(dir, kBlock), 0);
  // (2,2) even: cell 2 red; red cells 2, 4, 6; black 3, 5, 7.
  ASSERT_EQ(NRED, 3);
  ASSERT_EQ(NBLACK, 3);
  EXPECT_EQ(LRED(1), 2);
  EXPECT_EQ(LRED(2), 4);
  EXPECT_EQ(LBLACK(1), 3);
  // Red cell 2: north 5 (black position 2), south closed (none), east 3
  // (position 1), west cell 1 (none).
  EXPECT_EQ(IRNB(1), 2);
  EXPECT_EQ(IRSB(1), NBLACK + 1);
  EXPECT_EQ(IREB(1), 1);
  EXPECT_EQ(IRWB(1), NBLACK + 1);
  // Black cell 7, the last: east is LC (none).
  EXPECT_EQ(IBER(3), NRED + 1);
  EXPECT_EQ(IBWR(3), IREDOF(6));
  // No connections: the report is empty.
  EXPECT_TRUE(dir.exists("RBCM.DIA"));
  EXPECT_EQ(dir.read("RBCM.DIA"), "");
}

TEST(CellMap, ColourEdgeCases) {
  testing::reset_grid_controls();
  ScratchDir dir("cellmap");
  // Row 2 of cells in columns 3, 5 and 8 (one, then two land cells between),
  // cell (3,2) odd: black cell 2; land north of (5,2), closed north of (8,2).
  ASSERT_EQ(build(dir, {"9999 99999", "99. .  .99", "9999999999"}), 0);
  const int a = LIJMAP(3, 2), b = LIJMAP(5, 2), c = LIJMAP(8, 2);
  ASSERT_EQ(a, 2);
  EXPECT_EQ(ISRED(a), 0);
  EXPECT_EQ(IBWR(IBLKOF(a)), NRED + 1);  // west numbering neighbour is cell 1
  // a and b (one land cell apart) share a colour: no east entry for a.
  EXPECT_EQ(ISRED(b), 0);
  EXPECT_EQ(IBER(IBLKOF(a)), NRED + 1);
  EXPECT_EQ(IBWR(IBLKOF(b)), NRED + 1);
  // b and c (two land cells apart) differ: b's east entry is c although no
  // face joins them.
  EXPECT_EQ(ISRED(c), 1);
  EXPECT_EQ(IBER(IBLKOF(b)), IREDOF(c));
  EXPECT_EQ(IRWB(IREDOF(c)), IBLKOF(b));
  // North of b is land: 0; north of c is closed: none. The last cell, red:
  // east none.
  EXPECT_EQ(IBNR(IBLKOF(b)), 0);
  EXPECT_EQ(IRNB(IREDOF(c)), NBLACK + 1);
  EXPECT_EQ(IREB(IREDOF(c)), NBLACK + 1);
}

TEST(CellMap, SolverNineBuildsNoColoursAndSolverTwoWritesNoReport) {
  testing::reset_grid_controls();
  {
    ScratchDir dir("cellmap");
    ISOLVER = 9;
    ASSERT_EQ(build(dir, kBlock), 0);
    EXPECT_EQ(NRED, 0);
    EXPECT_EQ(NBLACK, 0);
    EXPECT_FALSE(dir.exists("RBCM.DIA"));
  }
  {
    ScratchDir dir("cellmap");
    ISOLVER = 2;
    ASSERT_EQ(build(dir, kBlock), 0);
    EXPECT_EQ(NRED, 3);
    EXPECT_EQ(IRNB(1), 2);
    EXPECT_FALSE(dir.exists("RBCM.DIA"));
  }
}

// Under the conjugate-gradient solver the colour lists are still built
// when the transport-only adjustment or the red-cell vector snapshots sweep
// them; the colour tables and their report stay the solver's.
TEST(CellMap, SolverNineBuildsTheListsThatOtherRoutinesSweep) {
  struct Case {
    const char* name;
    int irestran, ivechout, ivechfmt, nred;
  };
  for (const Case& c : {Case{"hydrodynamic run", 0, 1, 1, 0}, Case{"transport only", 1, 0, 0, 3},
                        Case{"red-cell vectors", 0, 1, 2, 3}, Case{"red-cell layout, vectors off", 0, 0, 2, 0}}) {
    SCOPED_TRACE(c.name);
    testing::reset_grid_controls();
    ScratchDir dir("cellmap");
    ISOLVER = 9;
    IRESTRAN = c.irestran;
    IVECHOUT = c.ivechout;
    IVECHFMT = c.ivechfmt;
    ASSERT_EQ(build(dir, kBlock), 0);
    EXPECT_EQ(NRED, c.nred);
    EXPECT_EQ(NRED + NBLACK, c.nred == 0 ? 0 : LA - 1);
    for (int n = 1; n <= NRED; ++n) EXPECT_EQ((IL(LRED(n)) + JL(LRED(n))) % 2, 0);
    EXPECT_FALSE(dir.exists("RBCM.DIA"));
    IRESTRAN = IVECHOUT = IVECHFMT = 0;
  }
}

TEST(CellMap, GlobalMapIsReadOnlyWithCoordinatesAndRecords) {
  // Without cell coordinates the local grid is the global one, whatever the
  // record count says; no file is opened.
  testing::reset_grid_controls();
  {
    ScratchDir dir("gcell");
    NGCELL = 2;
    ILXLY = 0;
    ASSERT_EQ(build(dir, kBlock), 0);
    EXPECT_EQ(ICOLSG, ICOLS);
    EXPECT_EQ(JROWSG, JROWS);
  }
  testing::reset_grid_controls();
  {
    ScratchDir dir("gcell");
    NGCELL = 2;
    ILXLY = 1;
    dir.write("GCELLMP.INP", "h1\nh2\nh3\nh4\n40 30\n11 12 2 2\n13 14 4 3\n");
    ASSERT_EQ(build(dir, kBlock), 0);
    EXPECT_EQ(ICOLSG, 40);
    EXPECT_EQ(JROWSG, 30);
    EXPECT_EQ(IGCELL(1), 11);
    EXPECT_EQ(JGCELL(2), 14);
    EXPECT_EQ(LGCELL(1), 2);
    EXPECT_EQ(LGCELL(2), 7);
  }
}

// Random maps of water, land and closed cells: the tables agree with the
// grid, east and west neighbours are L+1 and L-1, and every colour entry
// that names a cell names one of the other colour.
TEST(CellMap, RandomMapsKeepTheTableInvariants) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 40; ++trial) {
    testing::reset_grid_controls();
    const int nx = 1 + static_cast<int>(rng() % 12), ny = 1 + static_cast<int>(rng() % 12);
    std::vector<std::string> map(static_cast<std::size_t>(ny), std::string(static_cast<std::size_t>(nx), ' '));
    for (auto& row : map)
      for (auto& c : row) {
        const unsigned r = rng() % 10;
        c = r < 6 ? '.' : r < 8 ? '9' : r < 9 ? ' ' : static_cast<char>('1' + rng() % 8);
      }
    ScratchDir dir("random");
    ASSERT_EQ(build(dir, map), 0);
    ASSERT_EQ(NRED + NBLACK, LA - 1);
    for (int l = 2; l <= LA; ++l) {
      const int i = IL(l), j = JL(l);
      ASSERT_EQ(LIJMAP(i, j), l);
      if (l > 2 && LIJMAP(i - 1, j) != 0) { EXPECT_EQ(LIJMAP(i - 1, j), l - 1); }
      if (LIJMAP(i + 1, j) != 0) { EXPECT_EQ(LIJMAP(i + 1, j), l + 1); }
      const int ln = LNCELL(l);
      if (ln >= 2 && ln <= LA) {
        EXPECT_EQ(IL(ln), i);
        EXPECT_EQ(JL(ln), j + 1);
        EXPECT_EQ(LSCELL(ln), l);
      }
      const int expect_n = j + 1 > JROWS ? 1 : IJCT(i, j + 1) == 9 ? LC : LIJMAP(i, j + 1) ? LIJMAP(i, j + 1) : 1;
      EXPECT_EQ(ln, expect_n);
    }
    for (int n = 1; n <= NRED; ++n) {
      EXPECT_EQ((IL(LRED(n)) + JL(LRED(n))) % 2, 0);
      for (int p : {IRNB(n), IRSB(n), IREB(n), IRWB(n)}) {
        ASSERT_GE(p, 0);
        ASSERT_LE(p, NBLACK + 1);
        if (p >= 1 && p <= NBLACK) { EXPECT_EQ(ISRED(LBLACK(p)), 0); }
      }
    }
    for (int m = 1; m <= NBLACK; ++m)
      for (int p : {IBNR(m), IBSR(m), IBER(m), IBWR(m)}) {
        ASSERT_GE(p, 0);
        ASSERT_LE(p, NRED + 1);
        if (p >= 1 && p <= NRED) { EXPECT_EQ(ISRED(LRED(p)), 1); }
      }
  }
}

}  // namespace
}  // namespace tamo

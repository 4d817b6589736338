// Generalized vertical layers: the worked examples of both procedures, the
// faces between cells of different layer counts, the report files and the
// stops on inconsistent input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control/setup.hpp"
#include "state/controls.hpp"
#include "state/forcing.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/mixing.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

const std::string kHead = "C\nC\nC\nC\n";

// Three water cells in a row, two layers of half the depth, 2 m deep.
void three_cells(const std::function<void()>& before_setup = {}) {
  testing::reset_grid_controls();
  for (int c = 0; c <= 8; ++c) TRANSW(c) = 0;
  IMASK = 0;
  IZGRID = 0;
  if (before_setup) before_setup();
  testing::set_cell_map({"99999", "9...9", "99999"}, 2);
  ScratchDir dir("grid");
  ASSERT_EQ(testing::run_with_logs(dir, [] { testing::build_grid_through_setbc(); }), 0);
  set_layer_constants();
}

int run_setgvc(const ScratchDir& dir, std::string* console = nullptr) {
  return testing::run_with_logs(dir, [] { SETGVC(); }, console);
}

TEST(GeneralizedLayers, CountsFromTheLayerFile) {
  three_cells();
  IGVCOPT = 0;
  KGVCSET = 2;
  ScratchDir dir("gvc");
  // Cell (3,2) has the code 5, which stands for 1; (4,2) the fixed count.
  dir.write("CELLGVC.INP", kHead + "  3  00000\n  2  01520\n  1  00000\n");
  dir.write("GVCLAYER.INP", kHead + "2 2 1\n3 2 2\n4 2 1\n");
  ASSERT_EQ(run_setgvc(dir), 0);
  EXPECT_EQ(IJCTV(3, 2), 1);
  EXPECT_EQ(LCTYPEV(3), 1);
  // A code-1 cell with one layer uses layer 2 stretched twice; the code-2
  // cell all KGVCSET = 2 layers whatever the file says.
  EXPECT_EQ(KGVCP(2), 2);
  EXPECT_EQ(GVCSCL(2), 2.0f);
  EXPECT_EQ(KGVCP(3), 1);
  EXPECT_EQ(KGVCP(4), 1);
  EXPECT_EQ(GVCSCL(4), 1.0f);
  // The closed-boundary dummy cell has scale 0 and reciprocal 1.
  EXPECT_EQ(GVCSCL(LC), 0.0f);
  EXPECT_EQ(GVCSCLI(LC), 1.0f);
  // The open face between one and two layers: the higher bottom layer and
  // the larger scale; its depth from the two active columns.
  EXPECT_EQ(KGVCU(3), 2);
  EXPECT_EQ(GVCSCU(3), 2.0f);
  EXPECT_EQ(SUBK1(3, 1), 0.0f);
  EXPECT_EQ(SUBK2(3, 2), 1.0f);
  EXPECT_FLOAT_EQ(HU(3), 0.5f * (2.0f * 1e4f + 2.0f * 2e4f) / (2.0f * 1e4f));
  // The closed west face of cell 2: its own bottom layer, scale 1, its depth.
  EXPECT_EQ(KGVCU(2), 2);
  EXPECT_EQ(GVCSCU(2), 1.0f);
  EXPECT_EQ(HU(2), HP(2));
  EXPECT_FALSE(LGVCU(2, 2));
  // A closed face carries no layer flow.
  EXPECT_EQ(SUBK1(2, 2), 0.0f);
  EXPECT_EQ(SUBK2(2, 1), 0.0f);
  EXPECT_EQ(SVBK1(3, 2), 0.0f);
  EXPECT_EQ(SVBK2(3, 1), 0.0f);
  // A cell that uses the top layer alone has no active interface.
  EXPECT_FALSE(LGVCW(2, 1));
  EXPECT_EQ(SWBK1(2, 1), 0.0f);
  EXPECT_TRUE(LGVCW(3, 1));
  EXPECT_EQ(SWBK2(3, 1), 1.0f);

  EXPECT_EQ(dir.lines("GVCLAYER.OUT"),
            (std::vector<std::string>{"     2     2     1     2      2.0000     -2.0000     -2.0000",
                                      "     3     2     2     1      1.0000     -2.0000     -2.0000",
                                      "     4     2     2     1      1.0000     -2.0000     -2.0000"}));
  EXPECT_EQ(dir.read("CELLLAY.OUT"), "  3  00000\n  2  01210\n  1  00000\n");
  EXPECT_EQ(dir.lines("GVCPROX.OUT")[0], "     2     2     2     0.00000     0.00000     0.00000");
  const auto mask = dir.lines("GVCMASK.OUT");
  ASSERT_GE(mask.size(), 32u);
  EXPECT_EQ(mask[2], "GVCMASK FOR LAYER     2");
  EXPECT_EQ(mask[4], "       1   2   3   4   5");
  EXPECT_EQ(mask[5], "     + - + - + - + - + - ");
  EXPECT_EQ(mask[8], "  2  |   | O U O U O |   ");
  EXPECT_EQ(mask[15], "     + - + - + - + - + - ");
  EXPECT_EQ(mask[18], "  2  |   |   U W U W |   ");
  EXPECT_EQ(mask.size(), 44u);
  EXPECT_EQ(mask[24], "GVCMASK FOR LAYER     1");
  EXPECT_EQ(mask[30], "  2  |   |   | O U O |   ");
}

TEST(GeneralizedLayers, CountsFromTheBottomElevation) {
  // A point source in the cell that loses its bottom layer.
  three_cells([] {
    NQSIJ = 1;
    IQSIJ.allocate(1);
    JQSIJ.allocate(1);
    IQSWOPT.allocate(1);
    IQSIJ(1) = 2;
    JQSIJ(1) = 2;
  });
  QSS.allocate(2, 1);
  QSS(1, 1) = 0.3f;
  QSS(2, 1) = 0.7f;
  IGVCOPT = 1;
  KGVCSET = 1;
  GVCZREF1 = 0.0f;
  GVCZREF2 = -10.0f;
  BELV(3) = -7.5f;  // midway between the interfaces at 5 m and 10 m below the top
  ScratchDir dir("gvc");
  dir.write("CELLGVC.INP", kHead + "  3  00000\n  2  01120\n  1  00000\n");
  ASSERT_EQ(run_setgvc(dir), 0);
  // Bottom at 0.2 of the reference column: nearest to the surface, moved
  // down to keep one layer; B = -5 m.
  EXPECT_EQ(KGVCP(2), 2);
  EXPECT_EQ(GVCSCL(2), 2.0f);
  // At 0.75, between two interfaces at the same distance: the higher wins.
  EXPECT_EQ(KGVCP(3), 2);
  // The fixed count of one layer: the top layer at scale 1 / 0.5.
  EXPECT_EQ(KGVCP(4), 2);
  EXPECT_EQ(GVCSCL(4), 2.0f);
  EXPECT_EQ(QSS(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(QSS(2, 1), 1.4f);
  EXPECT_EQ(dir.lines("GVCLAYER.OUT")[0],
            "     2     2     1     2      2.0000     -2.0000     -5.0000      3.0000      5.0000      0.5000");
}

TEST(GeneralizedLayers, InconsistentInputStops) {
  struct Case {
    const char* what;
    const char* cellgvc;
    const char* gvclayer;
    const char* message;
  };
  const Case cases[] = {
      {"water cell without a scheme", "  3  00000\n  2  01010\n  1  00000\n", "2 2 1\n3 2 2\n4 2 1\n",
       " INCONSISTENCY BETWEEN IJCT AND IJCTV AT I,J =     3    2"},
      {"letter in the map", "  3  00000\n  2  01x10\n  1  00000\n", "2 2 1\n3 2 2\n4 2 1\n",
       " READ ERROR FOR FILE CELLGVC.INP ON J =     2"},
      {"map ends early", "  3  00000\n  2  01110\n", "2 2 1\n3 2 2\n4 2 1\n",
       " READ ERROR FOR FILE CELLGVC.INP ON J =     1"},
      {"layer count above KC", "  3  00000\n  2  01110\n  1  00000\n", "2 2 3\n3 2 2\n4 2 1\n",
       "  THE LAYER COUNT 3 OF RECORD 1 OF FILE GVCLAYER.INP IS NOT A LAYER COUNT"},
      {"record on a closed cell", "  3  00000\n  2  01110\n  1  00000\n", "1 2 1\n3 2 2\n4 2 1\n",
       "  THE CELL I,J = 1,2 OF RECORD 1 OF FILE GVCLAYER.INP IS NOT A WATER CELL"},
      // One layer of 0.4 stretched twice would fill only 0.8 of the column.
      {"fewer layers than KC over unequal layers", "  3  00000\n  2  01110\n  1  00000\n",
       "2 2 2\n3 2 1\n4 2 2\n",
       " GVCLAYER.INP: PROCEDURE 0 OF THE GENERALIZED VERTICAL LAYERS NEEDS LAYERS OF EQUAL THICKNESS (CARD "
       "10)\n CELL I,J =     3    2"},
      {"withdrawal below the active layers", "  3  00000\n  2  01110\n  1  00000\n", "2 2 2\n3 2 2\n4 2 1\n",
       "  THE RETURN END OF PAIR 1 OF CARD 33 IS IN LAYER 1, BELOW THE BOTTOM ACTIVE LAYER 2 OF ITS CELL"},
  };
  for (const Case& c : cases) {
    three_cells();
    if (std::string(c.what).find("unequal") != std::string::npos) {
      DZC(1) = 0.4f;
      DZC(2) = 0.6f;
      set_layer_constants();
    }
    NQWR = 0;
    if (std::string(c.what).find("withdrawal") != std::string::npos) {
      NQWR = 1;
      for (IArr1* a : {&IWRUP, &JWRUP, &KWRUP, &IWRDN, &JWRDN, &KWRDN}) a->allocate(1);
      IWRUP(1) = 2, JWRUP(1) = 2, KWRUP(1) = 1;  // cell (2,2) uses both layers
      IWRDN(1) = 4, JWRDN(1) = 2, KWRDN(1) = 1;  // cell (4,2) the top one only
    }
    IGVCOPT = 0;
    KGVCSET = 2;
    ScratchDir dir("gvc");
    dir.write("CELLGVC.INP", kHead + c.cellgvc);
    dir.write("GVCLAYER.INP", kHead + c.gvclayer);
    std::string console;
    EXPECT_NE(run_setgvc(dir, &console), 0) << c.what;
    EXPECT_NE(console.find(c.message), std::string::npos) << c.what << ": " << console;
  }
  NQWR = 0;
}

}  // namespace
}  // namespace tamo

// Bed load on a 3 x 3 basin inside a ring of closed cells (100 m cells, numbered row by row from the
// south-west, so 2, 3, 4 form the south row and 7 is the east cell of the
// middle row), the near-bed flow due east: the face shares of the three
// options, the critical values of the formulas, the slope and half-bed
// limits, the boundary cells of "SEDBLBC.INP" and the balance book.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis.hpp"
#include "sediment/sediment.hpp"
#include "state/allocate.hpp"
#include "state/balance.hpp"
#include "state/bed.hpp"
#include "state/constituents.hpp"
#include "state/controls.hpp"
#include "state/drivers.hpp"
#include "state/geometry.hpp"
#include "state/grid.hpp"
#include "state/hydro.hpp"
#include "state/sediment_step.hpp"
#include "state/transport.hpp"
#include "support/grid_fixture.hpp"
#include "support/scratch.hpp"
#include "transport/transport_fixture.hpp"
#include "sand_fixture.hpp"

namespace tamo {
namespace {

using testing::ScratchDir;

// Grain scalars handed to BEDLOAD: d = 0.2 mm, (s - 1) g d taken as 1 so
// that the Shields parameter is the sand stress itself, and quartz density;
// the transport scale G = d sqrt(1) 2.65e6 = 530 g/m/s.
constexpr float kD = 2.0e-4f, kGpd = 1.0f, kRsnd = 1.0f / 2.65e6f;

// Formula 0 with exponent 1 of the excess Shields parameter, coefficient 8:
// B = 8 x 530 x (theta - 0.05) = 212 g/m/s at theta = 0.1.
constexpr float kB = 212.0f;

void bed_basin(const ScratchDir& dir) {
  testing::reset_grid_controls();
  testing::set_cell_map(testing::ringed_map(3, 3), 1);
  testing::run_with_logs(dir, [] { testing::build_grid_through_geometry(); });
  ASSERT_EQ(testing::cell(1, 1), 2);
  ASSERT_EQ(testing::cell(3, 2), 7);
  testing::size_sand_classes(1);
  IBEDLOAD = 1, IBLFACE = 0, BLSLOPE = 0.0f, NSBLBC = 0;
  ISNDM2(1) = 0;
  const float coef[7] = {1, 0, 1, 1, 0, 0, 8};
  for (int k = 1; k <= 7; ++k) BLDCOEF(1, k) = coef[k - 1];
  for (int L = 1; L <= LC; ++L) {
    const bool water = L >= 2 && L <= LA;
    HP(L) = water ? 2.0f : 0.0f;
    WETMASK(L) = water;
    UBEDDIRX(L) = 1.0f, UBEDDIRY(L) = 0.0f;
    BSTRSND(L) = 0.1f;
    SNDB(L, 1, 1) = 1.0e9f;
    EXPOSEPRB(L, 1) = HIDINGPRB(L, 1) = 1.0f;
    WSETCOHA(L, 1, 1) = 0.01f;
  }
}

void bedload() { BEDLOAD(1, 1, kD, kGpd, kRsnd); }

TEST(BedLoad, FaceOptionsShareTheRateAsSpecifiedInCellOrder) {
  struct Case {
    int face;
    bool still4;           // the south-east cell 4 without near-bed flow
    float x3, x4, y7;      // QSBDLDX(3), QSBDLDX(4), QSBDLDY(7) in units of B x 100 m
  };
  const Case cases[] = {
      {0, false, 1, 1, 0},
      // The east cell of a row cannot send east: its whole rate goes north.
      {1, false, 1, 1, 1},
      {0, true, 1, 1, 0},
      {1, true, 1, 1, 1},
      // Face averages: the face between a moving and a still cell carries half.
      {2, true, 1, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(10 * c.face + (c.still4 ? 1 : 0));
    ScratchDir dir("faces");
    bed_basin(dir);
    IBLFACE = c.face;
    if (c.still4) UBEDDIRX(4) = 0.0f;
    bedload();
    EXPECT_FLOAT_EQ(BLRATE(3), kB);
    EXPECT_FLOAT_EQ(QSBDLDX(3, 1), c.x3 * kB * 100.0f);
    EXPECT_FLOAT_EQ(QSBDLDX(4, 1), c.x4 * kB * 100.0f);
    EXPECT_FLOAT_EQ(QSBDLDY(7, 1), c.y7 * kB * 100.0f);
    EXPECT_EQ(QSBDLDX(2, 1), 0.0f);  // closed west face
    EXPECT_EQ(CQSY(3, 1), 0.0f);
  }
}

TEST(BedLoad, CriticalValuesAndSwitchesDecideWhereTheFormulasApply) {
  struct Case {
    const char* what;
    int formula;
    float stress, phi;  // sand stress (the Shields parameter here) and BLDCOEF(1, 7)
    bool moves;
  };
  const Case cases[] = {
      {"formula 0 at its critical value", 0, 0.05f, 8, false},
      {"formula 1 at its critical value", 1, 0.05f, 8, false},
      {"formula 3 at its critical value", 3, 0.03f, 8, false},
      {"formula 2 applies at its critical value", 2, 0.05f, 8, true},
      {"formula 0 without a coefficient", 0, 0.1f, 0, false},
      {"formula 0 above its critical value", 0, 0.1f, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("crit");
    bed_basin(dir);
    ISNDM2(1) = c.formula;
    ISNDM7(1) = 1;
    BLDCOEF(1, 7) = c.phi;
    for (int L = 2; L <= LA; ++L) BSTRSND(L) = c.stress;
    bedload();
    EXPECT_EQ(BLRATE(6) > 0.0f, c.moves) << BLRATE(6);
    EXPECT_EQ(QSBDLDX(7, 1) > 0.0f, c.moves);
  }
  // Bed load off: every output of the class is cleared and stays 0.
  ScratchDir dir("off");
  bed_basin(dir);
  IBEDLOAD = 0;
  for (RArr2* a : {&QSBDLDX, &QSBDLDY, &QSBLOUT, &QSBLIN, &QSBLLDXDY}) a->fill(7.0f);
  bedload();
  for (RArr2* a : {&QSBDLDX, &QSBDLDY, &QSBLOUT, &QSBLIN, &QSBLLDXDY})
    for (int L = 1; L <= LC; ++L) EXPECT_EQ((*a)(L, 1), 0.0f);
}

// Where a formula has no real value (a negative excess raised to a
// fractional power, or the hiding correction of formula 1 at 19 d = D50)
// the cell carries no load, never a NaN.
TEST(BedLoad, FormulaWithoutRealValueGivesNoLoad) {
  for (const int formula : {0, 1}) {
    SCOPED_TRACE(formula);
    ScratchDir dir("noreal");
    bed_basin(dir);
    ISNDM2(1) = formula;
    BLDCOEF(1, 1) = 1.5f;  // fractional exponent of the excess
    BLDCOEF(1, 4) = 2.0f;  // G2 > G1: 0.08 - 2 x 0.05 < 0 in cell 6
    if (formula == 1) {
      BLDCOEF(1, 4) = 1.0f;
      IBEDLAYM = 1;
      SEDD50(3, 1) = 19.0f * kD;  // log10(19 d / D50) = 0 in cell 3
    }
    for (int L = 2; L <= LA; ++L) BSTRSND(L) = 0.08f;
    bedload();
    const int none = formula == 0 ? 6 : 3;
    EXPECT_EQ(BLRATE(none), 0.0f);
    for (int L = 2; L <= LA; ++L) EXPECT_FALSE(std::isnan(QSBLLDXDY(L, 1))) << L;
    if (formula == 1) EXPECT_GT(BLRATE(6), 0.0f);  // the other cells move
  }
}

// A face whose upslope gradient equals the limit keeps its load, a steeper
// one loses it; a bed of 1 g/m2 loses half of it in the step.
TEST(BedLoad, SlopeAndHalfBedLimitsCapTheOutflow) {
  ScratchDir dir("limits");
  bed_basin(dir);
  BLSLOPE = 0.01f;
  BELV(2) = -2.0f, BELV(3) = -1.0f, BELV(4) = 0.5f;  // gradients 0.01 and 0.015 up to the east
  SNDB(6, 1, 1) = 1.0f;
  DTSED = 10.0f;
  bedload();
  EXPECT_FLOAT_EQ(QSBDLDX(3, 1), kB * 100.0f);
  EXPECT_EQ(QSBDLDX(4, 1), 0.0f);
  EXPECT_FLOAT_EQ(DTSED * QSBDLDX(7, 1) * RCELLAREA(6), 0.5f);
  EXPECT_FLOAT_EQ(QSBLLDXDY(6, 1), (QSBDLDX(7, 1) - QSBDLDX(6, 1)) * RCELLAREA(6));
}

// Cell 4 sends its load out of the model; cell 7 hands it to cell 5. The
// cells' net losses then add up to what leaves, which the balance books.
TEST(BedLoad, BoundaryCellsSendTheirLoadOutOrToTheirReceivingCell) {
  ScratchDir dir("bc");
  bed_basin(dir);
  NSBLBC = 2;
  for (IArr1* a : {&LSBLBCU, &LSBLBCD, &KSBLBC}) a->allocate(2);
  LSBLBCU(1) = 4, LSBLBCD(1) = 0, KSBLBC(1) = 1;
  LSBLBCU(2) = 7, LSBLBCD(2) = 5, KSBLBC(2) = 1;
  SNDB(7, 1, 1) = 1.0f;  // limited, yet cell 5 receives the full outflow
  DTSED = 10.0f;
  bedload();
  EXPECT_FLOAT_EQ(QSBLOUT(4, 1), 100.0f * kB);
  EXPECT_FLOAT_EQ(QSBLIN(5, 1), 100.0f * kB);
  EXPECT_FLOAT_EQ(QSBLOUT(7, 1), QSBLIN(5, 1));
  EXPECT_FLOAT_EQ(QSBLLDXDY(5, 1), (QSBDLDX(6, 1) - QSBLIN(5, 1)) * RCELLAREA(5));
  double net = 0;
  for (int L = 2; L <= LA; ++L) net += double(QSBLLDXDY(L, 1)) * CELLAREA(L);
  EXPECT_NEAR(net, QSBLOUT(4, 1), 1e-4 * QSBLOUT(4, 1));
  // One storage under both names, as the writers and the balance read it.
  EXPECT_EQ(&SNDFBL(6, 1), &QSBLLDXDY(6, 1));

  allocate_balance_fields();
  SBLOUT2T.fill(0.0f);
  SNDFBL2T.fill(0.0f);
  TRANSW(7) = 1;
  DTSEDSUM = DTSED;
  BAL2T3B(1);
  EXPECT_NEAR(SBLOUT2T(1), DTSED * QSBLOUT(4, 1), 1e-4 * DTSED * QSBLOUT(4, 1));
  EXPECT_NEAR(SNDFBL2T(1), SBLOUT2T(1), 1e-4 * SBLOUT2T(1));
}

}  // namespace
}  // namespace tamo
